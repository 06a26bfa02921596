/*
 * Checks the reply-header parser and the key-value reply reader on their own. ParseReplyHeader
 * takes the bytes received so far plus a limit. It returns Incomplete until the blank line ending
 * the header arrives, Ok with the status, the optional Content-Length and the header's byte count,
 * or Bad. KeyValueReply looks up key=value items separated by semicolons or line ends, and
 * LeadingInt reads a leading decimal.
 */
#include "net/cgi_reply.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

using namespace vexlo;

namespace {

ReplyHeaderParse Parse(const std::string &text, size_t limit = 4096)
{
    return ParseReplyHeader(std::span<const uint8_t>(reinterpret_cast<const uint8_t *>(text.data()), text.size()),
                            limit);
}

} // namespace

TEST(ReplyHeader, Cases)
{
    // consumed runs up to and including the blank line. "HTTP/1.1 200 OK\r\n" is 17 bytes,
    // "Content-Length: 5\r\n" is 19 and the final "\r\n" is 2, which gives 38; the body after it
    // is not counted.
    struct Case {
        const char *name;
        std::string text;
        ParseResult result;
        int status;
        std::optional<size_t> length;
        size_t consumed;
    } cases[] = {
        {"no blank line yet", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n", ParseResult::Incomplete, 0, {}, 0},
        {"length", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nabcde", ParseResult::Ok, 200, 5, 38},
        {"lower case, no blank", "HTTP/1.0 200 OK\r\ncontent-length:5\r\n\r\n", ParseResult::Ok, 200, 5, 37},
        {"blanks around the value", "HTTP/1.1 200 OK\r\nCONTENT-LENGTH :  12  \r\n\r\n", ParseResult::Ok, 200, 12,
         43},
        {"no length", "HTTP/1.1 200 OK\r\nServer: x\r\n\r\n", ParseResult::Ok, 200, {}, 30},
        {"a length in the body does not count", "HTTP/1.1 200 OK\r\n\r\nContent-Length: 9\r\n",
         ParseResult::Ok, 200, {}, 19},
        {"404 with reason", "HTTP/1.1 404 Not Found\r\n\r\n", ParseResult::Ok, 404, {}, 26},
        {"status without a reason", "HTTP/1.1 202\r\nContent-Length: 0\r\n\r\n", ParseResult::Ok, 202, 0, 35},
        {"negative length", "HTTP/1.1 200 OK\r\nContent-Length: -5\r\n\r\n", ParseResult::Bad, 0, {}, 0},
        {"garbage length", "HTTP/1.1 200 OK\r\nContent-Length: 5x\r\n\r\n", ParseResult::Bad, 0, {}, 0},
        {"empty length", "HTTP/1.1 200 OK\r\nContent-Length:\r\n\r\n", ParseResult::Bad, 0, {}, 0},
        {"status line without a blank", "HTTP/1.1\r\n\r\n", ParseResult::Bad, 0, {}, 0},
        {"status not a number", "HTTP/1.1 OK 200\r\n\r\n", ParseResult::Bad, 0, {}, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const ReplyHeaderParse p = Parse(c.text);
        EXPECT_EQ(p.result, c.result);
        // status, length and consumed are only meaningful for Ok, so the other rows check the
        // result alone.
        if (c.result != ParseResult::Ok)
            continue;
        EXPECT_EQ(p.value.status, c.status);
        EXPECT_EQ(p.value.contentLength, c.length);
        EXPECT_EQ(p.consumed, c.consumed);
    }
}

// The limit includes the blank line itself: the 19-byte header passes with limit 19 and is Bad at
// 18. Likewise, 4095 bytes without an end can still complete, but 4096 cannot.
TEST(ReplyHeader, EndMustComeWithinTheLimit)
{
    const std::string header = "HTTP/1.1 200 OK\r\n\r\n";
    EXPECT_EQ(Parse(header, header.size()).result, ParseResult::Ok);
    EXPECT_EQ(Parse(header, header.size() - 1).result, ParseResult::Bad);
    EXPECT_EQ(Parse(std::string(4095, 'x')).result, ParseResult::Incomplete);
    EXPECT_EQ(Parse(std::string(4096, 'x')).result, ParseResult::Bad);
    // Cut at every byte: never Ok before the blank line is whole.
    for (size_t cut = 0; cut < header.size(); ++cut)
        EXPECT_EQ(Parse(header.substr(0, cut)).result, ParseResult::Incomplete) << cut;
}

// Keys match whole items only, with or without their trailing =. The first matching item wins, and
// the value runs to the next ; or line end.
TEST(KeyValueReply, ItemsMatchWholeKeysFirstWins)
{
    const KeyValueReply r("XCH=7;CH=3;\r\nFirmware-Version=1052;\r\nName=a=b;CH=9;Empty=;Num=12abc;Neg=-4;Last=x\r\n");
    EXPECT_EQ(r.GetInt("CH"), 3);          // not the value of XCH
    EXPECT_EQ(r.GetInt("CH="), 3);         // with its "="
    EXPECT_EQ(r.GetText("Firmware-Version="), "1052");
    EXPECT_EQ(r.GetText("Name"), "a=b");   // up to the ";"
    EXPECT_EQ(r.Find("Empty"), std::optional<std::string>(""));
    EXPECT_EQ(r.GetInt("Num"), 12);
    EXPECT_EQ(r.GetInt("Neg"), -4);
    EXPECT_EQ(r.GetText("Last"), "x");
    EXPECT_EQ(r.Find("ch"), std::nullopt); // case-sensitive
    EXPECT_EQ(r.GetInt("Missing", -1), -1);
    EXPECT_EQ(r.GetInt("Name"), 0);        // no leading digits
}

// Leading blanks are skipped and a sign is accepted. No digits gives 0, and overflow clamps to
// 2147483647.
TEST(KeyValueReply, LeadingInt)
{
    EXPECT_EQ(LeadingInt("  42;"), 42);
    EXPECT_EQ(LeadingInt("+7"), 7);
    EXPECT_EQ(LeadingInt("-"), 0);
    EXPECT_EQ(LeadingInt(""), 0);
    EXPECT_EQ(LeadingInt("99999999999"), 2147483647);
}
