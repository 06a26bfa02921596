/*
 * Checks the CGI command table and CgiRequest, which builds a request target from the command's
 * path followed by ?key=value pairs joined with &. A key or value that would break the HTTP
 * request line makes AddParam return 0 and leaves the request invalid, with an empty buffer, until
 * Reset.
 */
#include "net/cgi_request.h"

#include <gtest/gtest.h>

#include <string>

using namespace vexlo;

// Each row's number equals its index, so a command number indexes the table directly, and every
// path starts with a slash; GetVersion and GetVersion2 share one path.
TEST(CgiCommandTable, NumberIsTheRowAndPathsAreExact)
{
    for (int i = 0; i < kCgiCommandCount; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(CgiCommandTable[static_cast<size_t>(i)].number, static_cast<uint32_t>(i));
        EXPECT_EQ(CgiCommandTable[static_cast<size_t>(i)].path[0], '/');
    }
    EXPECT_STREQ(CgiCommandTable[kCgiLogin].path, "/Login.cgi");
    EXPECT_STREQ(CgiCommandTable[kCgiGetSysCfg].path, "/GetSysCfg.cgi");
    EXPECT_STREQ(CgiCommandTable[kCgiReboot].path, "/Reboot.cgi");
    EXPECT_STREQ(CgiCommandTable[kCgiGetDefaultLang].path, "/getDefaultLang.cgi");
    EXPECT_STREQ(CgiCommandTable[kCgiSearchPlayBack].path, "/SearchPlayBack.cgi");
    EXPECT_STREQ(CgiCommandTable[kCgiGetVersion].path, CgiCommandTable[kCgiGetVersion2].path);
}

TEST(CgiRequest, BuildsPathThenPairsByteForByte)
{
    CgiRequest r(kCgiGetSysCfg);
    EXPECT_STREQ(r.GetRequestBuffer(), "/GetSysCfg.cgi");
    EXPECT_EQ(r.AddParam("Option", "INF"), 1);
    EXPECT_EQ(r.AddIntParam("Size", 44), 1);
    EXPECT_STREQ(r.GetRequestBuffer(), "/GetSysCfg.cgi?Option=INF&Size=44");
    // "/GetSysCfg.cgi?Option=INF&Size=44" is 33 characters: 14 for the path, 1 for ?, 10 for
    // Option=INF, 1 for & and 7 for Size=44.
    EXPECT_EQ(r.GetRequestLength(), 33);
    EXPECT_EQ(r.GetParamCount(), 2);

    // Reset drops the pairs and keeps the path, and an = inside a value is accepted.
    EXPECT_EQ(r.Reset(), 1);
    EXPECT_STREQ(r.GetRequestBuffer(), "/GetSysCfg.cgi");
    r.AddIntParam("CH", -1);
    r.AddParam("Key", "a=b");
    EXPECT_STREQ(r.GetRequestBuffer(), "/GetSysCfg.cgi?CH=-1&Key=a=b");

    CgiRequest reboot(kCgiReboot);
    EXPECT_STREQ(reboot.GetRequestBuffer(), "/Reboot.cgi");
}

// Blanks, control bytes, NUL, DEL and the characters ?, &, # and % are refused, while letters,
// digits, -_.:/=~ and bytes above 0x7f pass.
TEST(CgiRequest, RefusesWhatWouldBreakTheRequestLine)
{
    const std::string refused[] = {"a b", "a\r\nHost: x", std::string("a\0b", 3), "a&b=c", "a#b", "50%", "a?b",
                                   "\x7f", "tab\t"};
    for (const std::string &value : refused) {
        SCOPED_TRACE(value);
        EXPECT_FALSE(IsRequestLineText(value));
        CgiRequest r(kCgiLogin);
        EXPECT_EQ(r.AddParam("UserName", value), 0);
        EXPECT_FALSE(r.IsValid());
        EXPECT_STREQ(r.GetRequestBuffer(), "");
        r.Reset();
        EXPECT_TRUE(r.IsValid());
    }
    CgiRequest badKey(kCgiLogin);
    EXPECT_EQ(badKey.AddParam("User Name", "x"), 0);
    EXPECT_TRUE(IsRequestLineText("Abc-123_.:/=~\xc3\xa9"));
}

// Command 40 lies beyond the table, so the request has no path and stays invalid, even after
// Reset.
TEST(CgiRequest, CommandAboveTheTableIsInvalid)
{
    CgiRequest r(40);
    EXPECT_FALSE(r.IsValid());
    EXPECT_EQ(r.GetRequestLength(), 0);
    r.AddParam("a", "b");
    r.Reset();
    EXPECT_FALSE(r.IsValid());
}
