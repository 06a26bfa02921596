/*
 * Runs table-driven checks of the free helper functions. They cover the model-family and feature
 * queries that read the product id and flags from g_lpApp, version comparison, string equality,
 * address and MAC parsing, splitting text into bytes, two-digit text, digit filtering, split
 * resource strings and the mapping between codes and list indexes. WithDevice installs a local
 * AppState as g_lpApp for one scope; tests without it run with g_lpApp null. Output buffers are
 * filled with 0xEE first, so the tables show which bytes a helper leaves untouched.
 */
#include "core/app_state.h"
#include "core/helpers.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

using namespace vexlo;

namespace {

// Installs a state object with a product id for one test.
class WithDevice {
public:
    // The product id is set before the object is published through g_lpApp, so the helpers never
    // see the global with an unset id.
    explicit WithDevice(std::string productId)
    {
        m_app.m_strProductID = std::move(productId);
        g_lpApp = &m_app;
    }
    // Copying is deleted: a copy's destructor would set g_lpApp to null while the original still
    // expects it set.
    WithDevice(const WithDevice &) = delete;
    WithDevice &operator=(const WithDevice &) = delete;
    // Tests that follow, such as NoStateObjectMeansNoDevice, rely on g_lpApp being null again.
    ~WithDevice() { g_lpApp = nullptr; }
    AppState m_app;
};

} // namespace

TEST(Helpers, ModelFamilies)
{
    // Each row lists which of the four families the id belongs to. Only the exact listed ids
    // match, so lowercase, a trailing space, a short id and an unlisted last digit match none.
    struct Case {
        const char *id;
        bool a, b, c, d;
    } cases[] = {
        {"K9P2", true, false, false, false},
        {"K9P4", true, false, false, false},
        {"K9P6", true, false, false, false},
        {"K3T1", false, true, false, false},
        {"K5L1", false, false, true, false},
        {"K7Z3", false, false, false, true},
        {"K7Z5", false, false, false, true},
        {"K7Z7", false, false, false, true},
        {"", false, false, false, false},
        {"k9p4", false, false, false, false},
        {"K9P4 ", false, false, false, false},
        {"K9P", false, false, false, false},
        {"K9P8", false, false, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.id);
        WithDevice device(c.id);
        EXPECT_EQ(IsModelFamilyA(), c.a);
        EXPECT_EQ(IsModelFamilyB(), c.b);
        EXPECT_EQ(IsModelFamilyC(), c.c);
        EXPECT_EQ(IsModelFamilyD(), c.d);
    }
}

TEST(Helpers, NoStateObjectMeansNoDevice)
{
    // Needs every earlier test to have restored g_lpApp to null; with no state object every query
    // answers no.
    ASSERT_EQ(g_lpApp, nullptr);
    EXPECT_FALSE(IsModelFamilyA() || IsModelFamilyB() || IsModelFamilyC() || IsModelFamilyD());
    EXPECT_EQ(IsMultiChannelDevice(), 0);
    EXPECT_EQ(HasDeviceFeature(0xFFFFFFFFu), 0);
}

TEST(Helpers, MultiChannelAndFeatureBits)
{
    WithDevice device("K9P4");
    EXPECT_EQ(IsMultiChannelDevice(), 0);
    // IsMultiChannelDevice returns the stored value as it is, not one turned into 0 or 1.
    device.m_app.m_bMultiChannel = 2; // as stored
    EXPECT_EQ(IsMultiChannelDevice(), 2);

    // Mask 0xA has bits 1 and 3, and a query answers 1 when any asked bit is set: 0x3 shares bit
    // 1, 0x1 shares none, and 0xFFFFFFF5 has exactly bits 1 and 3 clear, so it reads 0.
    device.m_app.m_dwFeatureMask = 0x0000000Au;
    struct Case {
        uint32_t mask;
        int result;
    } cases[] = {{0x2, 1}, {0x8, 1}, {0x3, 1}, {0x1, 0}, {0x0, 0}, {0xFFFFFFF5u, 0}, {0xFFFFFFFFu, 1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.mask);
        EXPECT_EQ(HasDeviceFeature(c.mask), c.result);
    }
}

TEST(Helpers, CompareVersion)
{
    // The result is 1 when the first version is lower, 2 when it is higher, 0 when they are equal,
    // and -1 when the lengths differ or either is empty. Characters compare position by position,
    // so "10A5" is higher than "1095" because 'A' sorts above '9'.
    struct Case {
        const char *first, *second;
        int result;
    } cases[] = {
        {"1035", "1046", 1},
        {"1046", "1035", 2},
        {"1046", "1046", 0},
        {"1035", "1036", 1},
        {"2000", "1999", 2},
        {"103", "1035", -1},
        {"1035", "103", -1},
        {"", "1035", -1},
        {"1035", "", -1},
        {"10350", "1035", -1},
        {"1035",
            "10\xC0"
            "5",
            2}, // signed bytes: 0xC0 is below "3"
        {"10A5", "1095", 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.first) + " vs " + c.second);
        EXPECT_EQ(CompareVersion(c.first, c.second), c.result);
    }
}

TEST(Helpers, StrEqualAndIsDottedAddress)
{
    // The comparison is case-sensitive and needs equal lengths; two empty strings are equal.
    EXPECT_EQ(StrEqual("abc", "abc"), 1);
    EXPECT_EQ(StrEqual("abc", "ABC"), 0);
    EXPECT_EQ(StrEqual("abc", "abcd"), 0);
    EXPECT_EQ(StrEqual("", ""), 1);

    struct Case {
        const char *text;
        int result;
    } cases[] = {{"192.168.1.100", 2}, {"", 2}, {"10.0.0.300", 2}, {"...", 2}, {"dvr.example", 1},
        {"10.0.0.1a", 1}, {" 10.0.0.1", 1}, {"-1", 1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(IsDottedAddress(c.text), c.result);
    }
}

// What a device may be told is its own address or mask: the typed forms of an
// address edit, and none that is blank, cut short, out of range or 0.0.0.0. A
// complete address may be 0.0.0.0 (a gateway: none). What each reads as is
// what an address edit sends: a missing, empty or too large part is 0.
TEST(Helpers, IsUsableDeviceAddress)
{
    struct Case {
        const char *text;
        bool complete;
        bool usable;
        uint32_t value;
    } cases[] = {
        {"192.168.1.10", true, true, 0xC0A8010A},
        {"255.255.255.0", true, true, 0xFFFFFF00},
        {"10.0.0.0", true, true, 0x0A000000},
        {"0.0.0.1", true, true, 1},
        {"010.001.0.7", true, true, 0x0A010007},
        {"", false, false, 0},
        {"...", false, false, 0},
        {"192.168.1", false, false, 0xC0A80100},
        {"192.168.1.", false, false, 0xC0A80100},
        {"192..1.10", false, false, 0xC000010A},
        {"0.0.0.0", true, false, 0},
        {"000.0.00.0", true, false, 0},
        {"10.0.0.256", false, false, 0x0A000000},
        {"10.0.300.1", false, false, 0x0A000001},
        {"10.0.0.1000", false, false, 0x0A000000},
        {"1.2.3.4.5", false, false, 0x01020304},
        {"1.2.3.4.", false, false, 0x01020304},
        {" 1.2.3.4", false, false, 0x00020304},
        {"1.2.3.a", false, false, 0x01020300},
        {"99999999999.1.1.1", false, false, 0x00010101},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(IsCompleteAddress(c.text), c.complete);
        EXPECT_EQ(IsUsableDeviceAddress(c.text), c.usable);
        EXPECT_EQ(TypedAddressValue(c.text), c.value);
    }
}

TEST(Helpers, SplitToIntegers)
{
    // Empty parts are skipped, and each remaining part fills one byte up to the array size; the
    // call returns 1 if any part was found. Values keep their low byte (300 gives 44, -1 gives
    // 255, 4294967297 gives 1), and "x9" reads 0. The rows with no parts show the buffer zeroed
    // from its 0xEE fill.
    struct Case {
        const char *text;
        const char *delims;
        int result;
        std::array<uint8_t, 4> bytes;
    } cases[] = {
        {"10.0.0.300", ".", 1, {10, 0, 0, 44}},
        {"", ".", 0, {0, 0, 0, 0}},
        {"...", ".", 0, {0, 0, 0, 0}},
        {"1.2", ".", 1, {1, 2, 0, 0}},
        {"1.2.3.4.5", ".", 1, {1, 2, 3, 4}},
        {"..1...2..", ".", 1, {1, 2, 0, 0}},
        {" 7. -1.+3.x9", ".", 1, {7, 255, 3, 0}},
        {"12ab.4294967297", ".", 1, {12, 1, 0, 0}},
        {"1:2-3", ":-", 1, {1, 2, 3, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        std::array<uint8_t, 4> bytes;
        bytes.fill(0xEE);
        EXPECT_EQ(SplitToIntegers(c.text, bytes, c.delims), c.result);
        EXPECT_EQ(bytes, c.bytes);
    }
    // A two-byte buffer takes only the first two parts; the third is dropped and the call still
    // returns 1.
    std::array<uint8_t, 2> two {};
    EXPECT_EQ(SplitToIntegers("1.2.3", two, "."), 1);
    EXPECT_EQ(two, (std::array<uint8_t, 2> {1, 2}));
}

TEST(Helpers, HexPairsToBytes)
{
    // Each row returns 1. The separator is skipped, two characters fill each byte up to the
    // buffer's size, and bytes after the last full pair keep their 0xEE.
    struct Case {
        const char *text;
        char sep;
        std::vector<uint8_t> bytes; // 6 bytes, 0xEE where untouched
    } cases[] = {
        {"00:1a:2B:3c:4D:ff", ':', {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0xFF}},
        {"001A2B3C4DFF", ':', {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0xFF}},
        {"00:1A:2", ':', {0x00, 0x1A, 0xEE, 0xEE, 0xEE, 0xEE}}, // odd trailing character ignored
        {"00:11:22:33:44:55:66", ':', {0x00, 0x11, 0x22, 0x33, 0x44, 0x55}},
        {"GZ", ':', {uint8_t(16 * 16 + 35), 0xEE, 0xEE, 0xEE, 0xEE, 0xEE}}, // not rejected
        {"", ':', {0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<uint8_t> bytes(6, 0xEE);
        EXPECT_EQ(HexPairsToBytes(c.text, bytes, c.sep), 1);
        EXPECT_EQ(bytes, c.bytes);
    }
}

TEST(Helpers, MacTextToBytes)
{
    // Only exactly twelve hex digits, in either case, are accepted. A wrong length returns 0 and
    // leaves the buffer untouched, while twelve characters with any non-hex one return 0 and zero
    // all six bytes; "00:1A:2B:3C:" is twelve characters, so it is cleared.
    struct Case {
        const char *text;
        int result;
        std::array<uint8_t, 6> bytes;
    } cases[] = {
        {"001a2b3c4dff", 1, {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0xFF}},
        {"001A2B3C4DFF", 1, {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0xFF}},
        {"001A2B3C4DF", 0, {0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE}}, // 11: untouched
        {"001A2B3C4DFF0", 0, {0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE}}, // 13: untouched
        {"", 0, {0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE}},
        {"001A2B3C4DFG", 0, {0, 0, 0, 0, 0, 0}}, // one non-hex: cleared
        {"00:1A:2B:3C:", 0, {0, 0, 0, 0, 0, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        std::array<uint8_t, 6> bytes;
        bytes.fill(0xEE);
        EXPECT_EQ(MacTextToBytes(c.text, bytes), c.result);
        EXPECT_EQ(bytes, c.bytes);
    }
}

TEST(Helpers, TwoDigitText)
{
    // For 0 to 2007 the text is the value modulo 100 with a leading zero below 10: 2007 gives "07"
    // and 100 gives "00".
    struct Case {
        int n;
        const char *text;
    } cases[] = {{7, "07"}, {2007, "07"}, {59, "59"}, {100, "00"}, {0, "00"}, {10, "10"}, {9, "09"},
        {99, "99"}, {-5, "0-5"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.n);
        EXPECT_EQ(TwoDigitText(c.n), c.text);
    }
}

TEST(Helpers, FilterDigits)
{
    // Mode 0 keeps digits and one minus sign placed before them: "5-3" drops its '-' and "--1"
    // keeps one. Mode 1 keeps only digits, and mode 2 turned "123" into an empty text.
    struct Case {
        const char *text;
        int mode;
        const char *out;
    } cases[] = {
        {"a-12-3", 0, "-123"},
        {"5-3", 0, "53"},
        {"--1", 0, "-1"},
        {"-", 0, "-"},
        {"", 0, ""},
        {"x1y2", 0, "12"},
        {"-12", 1, "12"},
        {"a1-2", 1, "12"},
        {"123", 2, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.text) + " mode " + std::to_string(c.mode));
        std::string text = c.text;
        EXPECT_EQ(FilterDigits(text, c.mode), 1);
        EXPECT_EQ(text, c.out);
    }
    // 255 letters filter down to an empty text; 256 characters return 0 and the text is left as it
    // was.
    std::string max(255, 'a');
    EXPECT_EQ(FilterDigits(max, 1), 1);
    EXPECT_EQ(max, "");
    std::string tooLong = std::string(255, '1') + "a";
    EXPECT_EQ(FilterDigits(tooLong, 1), 0);
    EXPECT_EQ(tooLong, std::string(255, '1') + "a");
}

TEST(Helpers, LoadSplitString)
{
    // Both outputs come from one resource text split at '$'. A text without '$' leaves the second
    // output empty, and an unknown id clears both; every row returns 1.
    struct Case {
        int id;
        const char *first, *second;
    } cases[] = {
        {1005, "RECORD", "RECORDING"}, {8310, "TURBO_ON", "TURBO_OFF"},
        {8312, "PTZ_CONTROL_ON", "PTZ_CONTROL_OFF"}, {8331, "R.E.T.R.(Enable)", "R.E.T.R.(Disable)"},
        {8356, "ACTION", "PRESET"}, {4056, "Read DeskTop Path Error!!", ""}, // no "$"
        {1, "", ""}, // no such text
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.id);
        std::string first = "x", second = "y";
        EXPECT_EQ(LoadSplitString(c.id, first, second), 1);
        EXPECT_EQ(first, c.first);
        EXPECT_EQ(second, c.second);
    }
}

TEST(Helpers, CodeList)
{
    // Codes 0 to 9 map to the same index and code 25 to index 10; other codes give 0. The reverse
    // maps index 10 to 25 and any index past 10 to 0.
    struct Case {
        uint8_t code, index;
    } cases[] = {{0, 0}, {1, 1}, {9, 9}, {25, 10}, {10, 0}, {12, 0}, {255, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.code));
        EXPECT_EQ(CodeToListIndex(c.code), c.index);
    }
    struct Back {
        uint8_t index, code;
    } back[] = {{0, 0}, {5, 5}, {9, 9}, {10, 25}, {11, 0}, {255, 0}};
    for (const Back &b : back) {
        SCOPED_TRACE(int(b.index));
        EXPECT_EQ(ListIndexToCode(b.index), b.code);
    }
}
