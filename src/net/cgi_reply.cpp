/*
 * Parses the device's reply header and key=value bodies from byte views, and never touches a
 * socket or shared state. ParseReplyHeader first finds the blank line. It then reads the status
 * from the first line and the Content-Length from the lines before the blank line, and reports how
 * many bytes the header took so the caller knows where the body starts. KeyValueReply splits a
 * body once at ";" into owned key and value strings, and its lookups and LeadingInt read numbers
 * out of them.
 */
#include "net/cgi_reply.h"

#include <algorithm>
#include <cctype>
#include <limits>

namespace vexlo {
namespace {

constexpr std::string_view kBlankLine = "\r\n\r\n";
constexpr std::string_view kContentLength = "CONTENT-LENGTH";

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Position of `needle` in `text` without regard to ASCII case, or npos.
size_t FindNoCase(std::string_view text, std::string_view needle)
{
    // toupper gets each byte as unsigned char, so bytes above 0x7F never reach it as negative
    // values.
    const auto it = std::search(text.begin(), text.end(), needle.begin(), needle.end(), [](char a, char b) {
        return std::toupper(static_cast<unsigned char>(a)) == std::toupper(static_cast<unsigned char>(b));
    });
    return it == text.end() ? std::string_view::npos : static_cast<size_t>(it - text.begin());
}

// Digits only, no sign; false on overflow or when there are none.
bool ParseDecimal(std::string_view digits, size_t &value)
{
    if (digits.empty())
        return false;
    size_t v = 0;
    for (const char c : digits) {
        if (!IsDigit(c))
            return false;
        const size_t d = static_cast<size_t>(c - '0');
        // Checks before multiplying that v*10+d still fits. With a 64-bit size_t, v =
        // 1844674407370955161 with d = 6 fails (that would be 18446744073709551616), while d = 5
        // gives the maximum exactly.
        if (v > (std::numeric_limits<size_t>::max() - d) / 10)
            return false;
        v = v * 10 + d;
    }
    value = v;
    return true;
}

bool ParseStatus(std::string_view header, int &status)
{
    const std::string_view line = header.substr(0, header.find("\r\n"));
    const size_t blank = line.find(' ');
    if (blank == std::string_view::npos)
        return false;
    std::string_view rest = line.substr(blank + 1);
    // Without a second blank ("HTTP/1.1 200") find gives npos and the minimum takes the whole
    // rest. At most nine digits are accepted, so the value always fits in int, and two blanks in a
    // row leave no digits, which fails.
    const size_t end = std::min(rest.find(' '), rest.size());
    size_t value = 0;
    if (end > 9 || !ParseDecimal(rest.substr(0, end), value))
        return false;
    status = static_cast<int>(value);
    return true;
}

// Content-Length: <blanks> digits <blanks> CR LF. False when malformed.
bool ParseContentLength(std::string_view header, std::optional<size_t> &length)
{
    // The name may sit anywhere in the header. A missing name is not an error: it means no length,
    // which stands for an empty body.
    const size_t at = FindNoCase(header, kContentLength);
    if (at == std::string_view::npos) {
        length.reset();
        return true;
    }
    std::string_view rest = header.substr(at + kContentLength.size());
    size_t i = 0;
    while (i < rest.size() && IsBlank(rest[i]))
        ++i;
    if (i >= rest.size() || rest[i] != ':')
        return false;
    ++i;
    while (i < rest.size() && IsBlank(rest[i]))
        ++i;
    // The line end is always found, even on the last header line, because the caller keeps that
    // line's CR LF. " 42 \r\n" after the colon gives 42, while "4 2" or "-1" fails.
    const size_t lineEnd = rest.find("\r\n", i);
    if (lineEnd == std::string_view::npos)
        return false;
    std::string_view value = rest.substr(i, lineEnd - i);
    while (!value.empty() && IsBlank(value.back()))
        value.remove_suffix(1);
    size_t n = 0;
    if (!ParseDecimal(value, n))
        return false;
    length = n;
    return true;
}

std::string_view TrimLeft(std::string_view s)
{
    while (!s.empty() && (IsBlank(s.front()) || s.front() == '\r' || s.front() == '\n'))
        s.remove_prefix(1);
    return s;
}

} // namespace

ReplyHeaderParse ParseReplyHeader(std::span<const uint8_t> bytes, size_t limit)
{
    ReplyHeaderParse out;
    const std::string_view text(reinterpret_cast<const char *>(bytes.data()), std::min(bytes.size(), limit));
    const size_t end = text.find(kBlankLine);
    if (end == std::string_view::npos) {
        // Bytes past `limit` are never looked at. With limit 4096, 4096 bytes without a blank line
        // are Bad, while 1460 such bytes are Incomplete and the caller reads on.
        out.result = text.size() >= limit ? ParseResult::Bad : ParseResult::Incomplete;
        return out;
    }
    // The searches stop at the blank line: body bytes that came with the header
    // are not part of it.
    const std::string_view header = text.substr(0, end + 2);
    if (!ParseStatus(header, out.value.status) || !ParseContentLength(header, out.value.contentLength)) {
        out.result = ParseResult::Bad;
        return out;
    }
    out.result = ParseResult::Ok;
    out.consumed = end + kBlankLine.size();
    return out;
}

int LeadingInt(std::string_view text)
{
    size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    // Accumulates in long long and clamps at the first value above INT_MAX, so "-99999999999"
    // gives INT_MIN. Text after the digits is ignored, so "12ms" gives 12.
    long long v = 0;
    for (; i < text.size() && IsDigit(text[i]); ++i) {
        v = v * 10 + (text[i] - '0');
        if (v > std::numeric_limits<int>::max())
            return negative ? std::numeric_limits<int>::min() : std::numeric_limits<int>::max();
    }
    return static_cast<int>(negative ? -v : v);
}

KeyValueReply::KeyValueReply(std::string_view text)
{
    // "A=1;\r\nB=x;" gives ("A","1") and ("B","x"): TrimLeft drops the CR LF before B, and the
    // empty text after the last ";" ends the loop.
    while (!text.empty()) {
        const size_t semicolon = text.find(';');
        std::string_view item = TrimLeft(text.substr(0, semicolon));
        text = semicolon == std::string_view::npos ? std::string_view() : text.substr(semicolon + 1);
        if (semicolon == std::string_view::npos) {
            // A last item without its ";": the value runs to the end of its line.
            item = item.substr(0, item.find_first_of("\r\n"));
        }
        const size_t equals = item.find('=');
        // Items without "=" or with an empty key are dropped. A value keeps everything after the
        // first "=", so "K=a=b" gives "a=b".
        if (equals == std::string_view::npos || equals == 0)
            continue;
        m_items.emplace_back(std::string(item.substr(0, equals)), std::string(item.substr(equals + 1)));
    }
}

std::optional<std::string> KeyValueReply::Find(std::string_view key) const
{
    // The scan is linear and stops at the first match, so a later duplicate key is never returned.
    if (!key.empty() && key.back() == '=')
        key.remove_suffix(1);
    for (const auto &[k, v] : m_items) {
        if (k == key)
            return v;
    }
    return std::nullopt;
}

int KeyValueReply::GetInt(std::string_view key, int missing) const
{
    const auto v = Find(key);
    // A key that is present with a non-numeric value gives 0, not `missing`.
    return v ? LeadingInt(*v) : missing;
}

} // namespace vexlo
