/*
 * Parses one HTTP request from the start of a byte buffer and looks up its query pairs and
 * headers. ParseHttpRequest finds the header end within the limit, checks the request line, splits
 * the target with SplitTarget, collects header lines and then takes a Content-Length body.
 * Incomplete tells the caller to read more, and consumed tells it where the next request starts.
 */
#include "sim_http.h"

#include <algorithm>
#include <cctype>

namespace devicesim {
namespace {

// Bytes go through unsigned char before tolower, so values above 127 are valid arguments.
bool EqualNoCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

std::string_view Trim(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

} // namespace

std::optional<std::string> HttpRequest::Param(std::string_view key) const
{
    for (const auto &[k, v] : params)
        if (k == key)
            return v;
    return std::nullopt;
}

// The first header of that name wins, so a second Content-Length is ignored.
std::optional<std::string> HttpRequest::Header(std::string_view name) const
{
    for (const auto &[k, v] : headers)
        if (EqualNoCase(k, name))
            return v;
    return std::nullopt;
}

void SplitTarget(std::string_view target, std::string &path, std::vector<std::pair<std::string, std::string>> &params)
{
    params.clear();
    const size_t q = target.find('?');
    path.assign(target.substr(0, q));
    if (q == std::string_view::npos)
        return;
    std::string_view query = target.substr(q + 1);
    // For "/x.cgi?A=1&&B&C=2=3" this gives A=1, then B with an empty value, then C=2=3; the empty
    // pair between "&&" is skipped.
    while (!query.empty()) {
        const size_t amp = query.find('&');
        const std::string_view pair = query.substr(0, amp);
        const size_t eq = pair.find('=');
        if (!pair.empty()) {
            if (eq == std::string_view::npos)
                params.emplace_back(std::string(pair), std::string());
            else
                params.emplace_back(std::string(pair.substr(0, eq)), std::string(pair.substr(eq + 1)));
        }
        if (amp == std::string_view::npos)
            break;
        query.remove_prefix(amp + 1);
    }
}

RequestParse ParseHttpRequest(std::string_view bytes, size_t limit)
{
    RequestParse out;
    // The terminator must lie wholly within the first limit bytes. Without it the request is Bad
    // only once limit bytes have arrived; before that it is Incomplete.
    const size_t end = bytes.substr(0, limit).find("\r\n\r\n");
    if (end == std::string_view::npos) {
        out.result = bytes.size() >= limit ? ParseResult::Bad : ParseResult::Incomplete;
        return out;
    }
    const size_t headerBytes = end + 4;
    std::string_view head = bytes.substr(0, end);
    HttpRequest &r = out.value;

    const size_t lineEnd = std::min(head.find("\r\n"), head.size());
    const std::string_view requestLine = head.substr(0, lineEnd);
    const size_t s1 = requestLine.find(' ');
    const size_t s2 = s1 == std::string_view::npos ? s1 : requestLine.find(' ', s1 + 1);
    // Needs a non-empty method, a non-empty target and a version starting "HTTP/". "GET  HTTP/1.1"
    // fails on the empty target.
    if (s1 == std::string_view::npos || s2 == std::string_view::npos || s1 == 0 || s2 == s1 + 1 ||
        requestLine.substr(s2 + 1).rfind("HTTP/", 0) != 0) {
        out.result = ParseResult::Bad;
        return out;
    }
    r.method.assign(requestLine.substr(0, s1));
    r.target.assign(requestLine.substr(s1 + 1, s2 - s1 - 1));
    SplitTarget(r.target, r.path, r.params);

    std::string_view rest = lineEnd < head.size() ? head.substr(lineEnd + 2) : std::string_view();
    while (!rest.empty()) {
        const size_t e = std::min(rest.find("\r\n"), rest.size());
        const std::string_view line = rest.substr(0, e);
        const size_t colon = line.find(':');
        // A header line without a colon, or starting with one, makes the whole request Bad.
        if (colon == std::string_view::npos || colon == 0) {
            out.result = ParseResult::Bad;
            return out;
        }
        r.headers.emplace_back(std::string(line.substr(0, colon)), std::string(Trim(line.substr(colon + 1))));
        rest = e < rest.size() ? rest.substr(e + 2) : std::string_view();
    }

    size_t bodyBytes = 0;
    if (const auto cl = r.Header("Content-Length")) {
        // At most nine digits keeps stoul from overflowing and the length under a billion. A sign,
        // a blank or an empty value is Bad.
        if (cl->empty() || cl->size() > 9 || !std::all_of(cl->begin(), cl->end(), ::isdigit)) {
            out.result = ParseResult::Bad;
            return out;
        }
        bodyBytes = std::stoul(*cl);
    }
    // Checked before waiting for the body. With limit 8192, a 100-byte header announcing 9000
    // bytes is Bad at once rather than Incomplete.
    if (headerBytes + bodyBytes > limit) {
        out.result = ParseResult::Bad;
        return out;
    }
    if (bytes.size() < headerBytes + bodyBytes) {
        out.result = ParseResult::Incomplete;
        return out;
    }
    r.body.assign(bytes.substr(headerBytes, bodyBytes));
    r.raw.assign(bytes.substr(0, headerBytes + bodyBytes));
    out.consumed = headerBytes + bodyBytes;
    out.result = ParseResult::Ok;
    return out;
}

const char *ReasonPhrase(int status)
{
    switch (status) {
    case 200: return "OK";
    case 202: return "Accepted";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    // Unlisted statuses get "Status", so the status line always has a phrase.
    default: return "Status";
    }
}

} // namespace devicesim
