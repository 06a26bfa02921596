// Pure parsers of what the device answers on the command channel: the reply
// header (status line, Content-Length, the blank line) and the key=value text
// form of most reply bodies. The socket loop only slices and waits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vexlo {

enum class ParseResult { Ok, Incomplete, Bad };

struct ReplyHeader {
    int status = 0;                    // the number after the status line's first blank
    std::optional<size_t> contentLength; // absent: the body is empty
};

struct ReplyHeaderParse {
    ParseResult result = ParseResult::Incomplete;
    ReplyHeader value;
    size_t consumed = 0; // header bytes up to and including the blank line (Ok only)
};

// Looks for the end of the header (CR LF CR LF) within the first `limit` bytes.
// Incomplete: no end yet and fewer than `limit` bytes. Bad: no end within `limit`
// bytes, a status line without a number after its first blank, or a
// Content-Length (name found without regard to case) that is not a plain
// decimal number.
ReplyHeaderParse ParseReplyHeader(std::span<const uint8_t> bytes, size_t limit);

// Decimal text to int as the device's numbers are read: leading blanks, an
// optional sign, the leading digits; 0 when there are none.
int LeadingInt(std::string_view text);

// The reply form KEY=value; (one or several lines). The text is split into
// items at ";" and keys are matched whole and case-sensitively; the first item
// with a key wins. A key may be given with or without its "=".
class KeyValueReply {
public:
    explicit KeyValueReply(std::string_view text);

    std::optional<std::string> Find(std::string_view key) const;
    std::string GetText(std::string_view key) const { return Find(key).value_or(std::string()); }
    // The value's leading number; `missing` when the key is absent.
    int GetInt(std::string_view key, int missing = 0) const;
    // The value's leading number into `field` (cut to its type) when the key is
    // present; a missing key leaves `field` as it was.
    template <class T> void ReadInt(std::string_view key, T &field) const
    {
        if (Find(key))
            field = static_cast<T>(GetInt(key));
    }

    const std::vector<std::pair<std::string, std::string>> &Items() const { return m_items; }

private:
    std::vector<std::pair<std::string, std::string>> m_items;
};

} // namespace vexlo
