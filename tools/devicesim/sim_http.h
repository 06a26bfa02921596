// The simulator's side of the command channel: a pure parser of one request
// (request line, header lines, body by Content-Length), the split of a request
// target into path and pairs, and the reply it sends back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace devicesim {

enum class ParseResult { Ok, Incomplete, Bad };

struct HttpRequest {
    std::string method;
    std::string target; // as received: path, "?", pairs
    std::string path;   // up to the first "?"
    std::vector<std::pair<std::string, std::string>> params; // in order, not decoded
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    std::string raw; // every byte of the request

    // The first pair with this key (case-exact), if any.
    std::optional<std::string> Param(std::string_view key) const;
    std::optional<std::string> Header(std::string_view name) const; // name without regard to case
};

struct RequestParse {
    ParseResult result = ParseResult::Incomplete;
    HttpRequest value;
    size_t consumed = 0;
};

// One request from the start of `bytes`; Bad when the header does not end
// within `limit` bytes, the request line is malformed, the Content-Length is not
// a number, or the body would pass `limit`.
RequestParse ParseHttpRequest(std::string_view bytes, size_t limit);

// Splits a target at its first "?" into the path and its pairs: pairs at "&",
// each at its first "=", no decoding. A pair without "=" has an empty value.
void SplitTarget(std::string_view target, std::string &path, std::vector<std::pair<std::string, std::string>> &params);

struct HttpReply {
    int status = 200;
    std::string body;
    std::string contentType = "text/plain";
};

// "OK", "Not Found", ...; every status gets a reason phrase.
const char *ReasonPhrase(int status);

} // namespace devicesim
