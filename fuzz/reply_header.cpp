// Fuzz target: the command channel's reply header (status line, Content-Length,
// the blank line). The first byte chooses the search limit: the channel's 4096
// bytes, or a small one so that the limit itself is exercised.
#include "fuzz_check.h"

#include "net/cgi_channel.h"
#include "net/cgi_reply.h"

#include <string_view>
#include <vector>

using namespace vexlo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const size_t limit = (data[0] & 0x80) ? kCommandBufferBytes : data[0] + size_t{1};
    const std::vector<uint8_t> bytes(data + 1, data + size);
    const std::string_view text(reinterpret_cast<const char *>(bytes.data()), bytes.size());
    const size_t blank = text.substr(0, limit).find("\r\n\r\n");

    const ReplyHeaderParse p = ParseReplyHeader(bytes, limit);
    switch (p.result) {
    case ParseResult::Ok: {
        // The header ends at its first blank line, within the limit.
        FUZZ_CHECK(blank != std::string_view::npos && p.consumed == blank + 4);
        FUZZ_CHECK(p.consumed <= bytes.size() && p.consumed <= limit);
        FUZZ_CHECK(p.value.status >= 0);
        // The channel parses what it has so far: the header alone gives the same
        // result, and the header less its last byte is not yet a header.
        const ReplyHeaderParse alone = ParseReplyHeader(std::span(bytes.data(), p.consumed), limit);
        FUZZ_CHECK(alone.result == ParseResult::Ok && alone.consumed == p.consumed &&
                   alone.value.status == p.value.status && alone.value.contentLength == p.value.contentLength);
        const ReplyHeaderParse less = ParseReplyHeader(std::span(bytes.data(), p.consumed - 1), limit);
        FUZZ_CHECK(less.result == ParseResult::Incomplete);
        break;
    }
    case ParseResult::Incomplete:
        FUZZ_CHECK(blank == std::string_view::npos && bytes.size() < limit);
        break;
    case ParseResult::Bad:
        FUZZ_CHECK(blank != std::string_view::npos || bytes.size() >= limit);
        FUZZ_CHECK(p.consumed == 0);
        break;
    }
    LeadingInt(text);
    return 0;
}
