/*
 * Tests the frame header parser against the header encoder for both forms: the new form, which
 * opens with a version word, and the flag form, which opens with a flag word. They cover exact
 * byte examples, the longest headers and every shorter prefix of them, time value bounds, packed
 * date-time, rejected input, extension actions, device clock updates, the alarm route and channel
 * switching on motion. Each test builds bytes with Hex or an Encode function and passes them to
 * CFrameHeaderParser::Parse. It then checks the decoded RTPH_Struct, the header length Parse
 * reports and the calls that RecordingEffects records. m_bNewHeader picks the form, and the effect
 * fields (family, gate, peripheral, sound, file) pick which side effects are expected.
 */
#include "liveview/frame_header_encoder.h"
#include "liveview/frame_header_parser.h"

#include "liveview/recording_effects.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

using namespace vexlo;

namespace {

// Turns a hex string into bytes, two digits per byte, skipping spaces; "01 00 A0" gives {0x01,
// 0x00, 0xA0}.
std::vector<uint8_t> Hex(const char *text)
{
    std::vector<uint8_t> out;
    for (const char *p = text; *p;) {
        if (*p == ' ') {
            ++p;
            continue;
        }
        // std::stoi reads each pair in base 16, so "A0" becomes 160.
        out.push_back(static_cast<uint8_t>(std::stoi(std::string(p, 2), nullptr, 16)));
        p += 2;
    }
    return out;
}

using Family = ModelFamily;

using test::RecordingEffects;

// The parser sends every side effect to fx, and Parse's outputs land in headerLength and record,
// so each test can check all three.
struct ParserFixture : ::testing::Test {
    CFrameHeaderParser parser;
    RecordingEffects fx;
    uint32_t headerLength = 0;
    RTPH_Struct record;

    void SetUp() override { parser.SetEffects(&fx); }

    HeaderParse Parse(const std::vector<uint8_t> &bytes)
    {
        // Clearing record first means any field the header does not carry reads as its default.
        record = {};
        return parser.Parse(bytes.data(), bytes.size(), headerLength, record);
    }
    // The parser reads this flag on every Parse call, so one fixture can switch between the two
    // forms from case to case.
    void UseNewForm(bool on) { parser.m_bNewHeader = on ? 1 : 0; }
};

// The worked examples: exact bytes, what they decode to, and the encoder's bytes.
TEST_F(ParserFixture, WorkedExamplesDecodeAndEncodeByteExact)
{
    // Each case ties fixed bytes to both the encoder input that must produce them and the decoded
    // values, so encoder and parser are held to the same bytes.
    struct Case {
        const char *name;
        bool newForm;
        Family family;
        const char *hex;
        std::function<std::vector<uint8_t>()> encode;
        std::function<void(const RTPH_Struct &)> check;
    } cases[] = {
        {"new form, length, channel 3, mode 3, time, date", true, Family::None,
         "01 00 A0 5B 03 30 60 00 E8 03 00 00 4F 3A 4A 1C",
         [] {
             NewHeaderFields f;
             f.dwFrameLength = 23456;
             f.byChannel = 3;
             f.byStreamMode = 3;
             // The new form scales the time value by 5, so 1000 decodes to a dwTimeStamp of 5000.
             f.dwTimeValue = 1000;
             f.dwPackedDateTime = 0x1C4A3A4F;
             return EncodeRtphNewHeader(f);
         },
         [](const RTPH_Struct &r) {
             EXPECT_EQ(r.dwFrameLength, 23456u);
             EXPECT_EQ(r.byChannel, 3);
             EXPECT_EQ(r.byStreamMode, 3);
             EXPECT_EQ(r.dwTimeStamp, 5000u);
             // The packed word 0x1C4A3A4F sits little-endian at the end of the bytes (4F 3A 4A 1C)
             // and unpacks to the date shown.
             EXPECT_EQ(r.stTime, (DeviceTime{2007, 1, 5, 3, 41, 15}));
             // Sixteen bytes in all, so the frame data starts right after the date word.
             EXPECT_EQ(r.dwHeaderLength, 16u);
             EXPECT_EQ(r.dwHeaderFlags, 0u);
         }},
        {"new form, motion, time, extension with image size", true, Family::None,
         "01 00 E0 2E 01 10 22 20 01 00 E8 03 00 00 32 00 01 00 01",
         [] {
             NewHeaderFields f;
             f.dwFrameLength = 12000;
             f.byChannel = 1;
             f.byStreamMode = 1;
             f.wMotionDetect = 1;
             f.dwTimeValue = 1000;
             // The image-size extension makes the header three bytes longer than the plain one, 19
             // bytes in all.
             f.extension = FrameHeaderExtension{.wExtension = kExtImageSize, .byImageSize = 1};
             return EncodeRtphNewHeader(f);
         },
         [](const RTPH_Struct &r) {
             EXPECT_EQ(r.dwFrameLength, 12000u);
             EXPECT_EQ(r.wMotionDetect, 1);
             EXPECT_EQ(r.byImageSize, 1);
             EXPECT_EQ(r.dwHeaderLength, 19u);
         }},
        {"new form, channel 16 through the extension", true, Family::A,
         "01 00 20 4E 00 00 00 20 32 00 20 00",
         [] {
             NewHeaderFields f;
             f.dwFrameLength = 20000;
             // The channel-16 extension sets byStreamMode to 16 even though no mode field is sent.
             f.extension = FrameHeaderExtension{.wExtension = kExtChannel16};
             return EncodeRtphNewHeader(f);
         },
         [](const RTPH_Struct &r) {
             EXPECT_EQ(r.byStreamMode, 16);
             EXPECT_EQ(r.dwHeaderLength, 12u);
         }},
        {"family C counts the header in the length", true, Family::C,
         "01 00 88 13 00 00 20 00 E8 03 00 00",
         [] {
             NewHeaderFields f;
             f.dwFrameLength = 4988;
             // On the wire the length is 88 13, which is 0x1388 = 5000; family C counts the 12
             // header bytes in it, so the parser reports 5000 - 12 = 4988.
             f.bLengthCountsHeader = true;
             f.dwTimeValue = 1000;
             return EncodeRtphNewHeader(f);
         },
         [](const RTPH_Struct &r) {
             EXPECT_EQ(r.dwFrameLength, 4988u);
             EXPECT_EQ(r.dwHeaderLength, 12u);
         }},
        {"flag form, length, time, channel, mode, date", false, Family::None,
         "61 28 00 00 A0 5B 00 00 E8 03 00 00 03 03 4F 3A 4A 1C",
         [] {
             // The flag form's first four bytes are the flag word, 0x2861 here, and the record
             // keeps that word whole as dwHeaderFlags.
             FlagHeaderFields f;
             f.dwFrameLength = 23456;
             f.dwTimeValue = 1000;
             f.byChannel = 3;
             f.byStreamMode = 3;
             f.dwPackedDateTime = 0x1C4A3A4F;
             return EncodeRtphFlagHeader(f);
         },
         [](const RTPH_Struct &r) {
             // The flag form's length field A0 5B 00 00 is 0x5BA0 = 23456; its time value is also
             // multiplied by 5, giving 5000.
             EXPECT_EQ(r.dwFrameLength, 23456u);
             EXPECT_EQ(r.dwTimeStamp, 5000u);
             EXPECT_EQ(r.byChannel, 3);
             EXPECT_EQ(r.byStreamMode, 3);
             EXPECT_EQ(r.stTime, (DeviceTime{2007, 1, 5, 3, 41, 15}));
             EXPECT_EQ(r.dwHeaderFlags, 0x2861u);
             EXPECT_EQ(r.dwHeaderLength, 18u);
         }},
        {"flag form video loss with a length", false, Family::None, "09 18 00 00 58 02 00 00 00 01",
         [] {
             // Flag word 0x1809 with length 58 02 00 00 = 600 and two one-byte fields gives a
             // 10-byte header.
             FlagHeaderFields f;
             f.dwFrameLength = 600;
             f.byImageSize = 0;
             f.byStreamMode = 1;
             f.bVideoLoss = true;
             return EncodeRtphFlagHeader(f);
         },
         [](const RTPH_Struct &r) {
             EXPECT_EQ(r.dwFrameLength, 600u);
             EXPECT_EQ(r.bVideoLoss, 1);
             EXPECT_EQ(r.byStreamMode, 1);
             EXPECT_EQ(r.dwHeaderLength, 10u);
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        UseNewForm(c.newForm);
        fx.family = c.family;
        const auto bytes = Hex(c.hex);
        // The encoder must match the fixed bytes exactly, and the parser must then consume every
        // one of them.
        EXPECT_EQ(c.encode(), bytes);
        ASSERT_EQ(Parse(bytes), HeaderParse::Ok);
        EXPECT_EQ(headerLength, bytes.size());
        c.check(record);
        // LastRecord must give the same length fields as the record just filled by the successful
        // parse.
        const RTPH_Struct last = parser.LastRecord();
        EXPECT_EQ(last.dwFrameLength, record.dwFrameLength);
        EXPECT_EQ(last.dwHeaderLength, record.dwHeaderLength);
    }
}

// Every optional field at once: the longest header of each form, each field
// decoded, and every shorter prefix reported incomplete with no effect.
TEST_F(ParserFixture, FullHeadersDecodeEveryFieldAndEveryPrefixIsIncomplete)
{
    // Every optional field of the new form is filled, so the encoded header must reach
    // kMaxNewHeaderLength.
    NewHeaderFields n;
    n.dwFrameLength = 0xABCD;
    n.byChannel = 0x0F;
    n.byStreamMode = 0x0E;
    n.wMotionDetect = 0x1111;
    n.wEventWord128 = 0x2222;
    n.wEventWord512 = 0x3333;
    n.dwTimeValue = 0x33333332; // the largest value the new form takes
    n.dwPackedDateTime = 0x1C4A3A4F;
    n.szText = HeaderText("0123456789ABCDEF");
    n.byOption = 0x77;
    // The extension word 0x003F carries the image size, R.E.T.R. state and camera mode bytes, and
    // the checks below also expect channel 16 and video loss from it.
    n.extension = FrameHeaderExtension{.wExtension = 0x003F, .byImageSize = 1, .byRetrState = 1, .byCameraMode = 0x85};
    const auto newBytes = EncodeRtphNewHeader(n);
    ASSERT_EQ(newBytes.size(), kMaxNewHeaderLength);

    FlagHeaderFields f;
    f.dwFrameLength = 0x00012345;
    f.szText = HeaderText("ABCDEFGHIJKLMNOP");
    f.byRetrState = 1;
    f.byImageSize = 2;
    f.byOption = 0x44;
    f.dwTimeValue = 0x40000000; // x 5 wraps to itself modulo 2^32
    f.byChannel = 9;
    f.wEventWord128 = 0x0102;
    f.wMotionDetect = 0x0304;
    f.wEventWord512 = 0x0506;
    f.bNetworkBackup = true;
    f.byStreamMode = 12;
    f.bVideoLoss = true;
    f.dwPackedDateTime = 0x1C4A3A4F;
    f.dwOtherFlags = 0x80000000u; // carries no data
    // Every flag-form field is set, so the header must reach kMaxFlagHeaderLength.
    const auto flagBytes = EncodeRtphFlagHeader(f);
    ASSERT_EQ(flagBytes.size(), kMaxFlagHeaderLength);

    struct Case {
        const char *name;
        bool newForm;
        // Holds a reference to newBytes or flagBytes, which outlive the cases array.
        const std::vector<uint8_t> &bytes;
        std::function<void(const RTPH_Struct &)> check;
    } cases[] = {
        {"new form", true, newBytes,
         [](const RTPH_Struct &r) {
             EXPECT_EQ(r.dwFrameLength, 0xABCDu);
             EXPECT_EQ(r.byChannel, 0x0F);
             EXPECT_EQ(r.byStreamMode, 16); // the extension's channel 16 wins
             EXPECT_EQ(r.wMotionDetect, 0x1111);
             EXPECT_EQ(r.wEventWord128, 0x2222);
             EXPECT_EQ(r.wEventWord512, 0x3333);
             EXPECT_EQ(r.dwTimeStamp, 0x33333332u * 5u);
             EXPECT_EQ(std::string(r.szText, 16), "0123456789ABCDEF");
             EXPECT_EQ(r.byOption, 0x77);
             EXPECT_EQ(r.byImageSize, 1);
             EXPECT_EQ(r.bVideoLoss, 1);
             EXPECT_EQ(r.dwHeaderFlags, 0u);
         }},
        {"flag form", false, flagBytes,
         [](const RTPH_Struct &r) {
             EXPECT_EQ(r.dwFrameLength, 0x12345u);
             EXPECT_EQ(std::string(r.szText, 16), "ABCDEFGHIJKLMNOP");
             EXPECT_EQ(r.byImageSize, 2);
             EXPECT_EQ(r.byOption, 0x44);
             EXPECT_EQ(r.dwTimeStamp, 0x40000000u);
             EXPECT_EQ(r.byChannel, 9);
             EXPECT_EQ(r.wEventWord128, 0x0102);
             EXPECT_EQ(r.wMotionDetect, 0x0304);
             EXPECT_EQ(r.wEventWord512, 0x0506);
             EXPECT_EQ(r.byStreamMode, 12);
             EXPECT_EQ(r.bVideoLoss, 1);
             EXPECT_EQ(r.stTime, (DeviceTime{2007, 1, 5, 3, 41, 15}));
             // All 14 low flag bits are set, one for each field filled above, and the top bit
             // comes from dwOtherFlags.
             EXPECT_EQ(r.dwHeaderFlags, 0x80003FFFu);
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        UseNewForm(c.newForm);
        // Each prefix of length 0 up to size - 1 must parse as Incomplete, so the parser acts only
        // on a whole header.
        for (size_t k = 0; k < c.bytes.size(); ++k) {
            SCOPED_TRACE(k);
            fx.calls.clear();
            // 99 is a sentinel: an Incomplete parse must leave headerLength alone and call no
            // effects.
            headerLength = 99;
            EXPECT_EQ(Parse(std::vector<uint8_t>(c.bytes.begin(), c.bytes.begin() + static_cast<long>(k))),
                      HeaderParse::Incomplete);
            EXPECT_EQ(headerLength, 99u);
            EXPECT_TRUE(fx.calls.empty());
        }
        ASSERT_EQ(Parse(c.bytes), HeaderParse::Ok);
        EXPECT_EQ(headerLength, c.bytes.size());
        c.check(record);
    }
}

// The new form accepts time values up to 0x33333332 and yields a stamp of 0 from 0x33333333
// upward. The flag form accepts any value and wraps the product: 0xFFFFFFFF x 5 = 5 x 2^32 - 5,
// which is 0xFFFFFFFB modulo 2^32.
TEST_F(ParserFixture, TimeValueBoundsPerForm)
{
    struct Case {
        bool newForm;
        uint32_t value;
        uint32_t stamp;
    } cases[] = {
        {true, 1000, 5000},
        {true, 0x33333332u, 0x33333332u * 5u},
        {true, 0x33333333u, 0},
        {true, 0x40000000u, 0},
        {false, 0x40000000u, 0x40000000u},
        {false, 0xFFFFFFFFu, 0xFFFFFFFBu},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.value);
        UseNewForm(c.newForm);
        std::vector<uint8_t> bytes;
        if (c.newForm) {
            NewHeaderFields f;
            f.dwTimeValue = c.value;
            bytes = EncodeRtphNewHeader(f);
        } else {
            FlagHeaderFields f;
            f.dwTimeValue = c.value;
            bytes = EncodeRtphFlagHeader(f);
        }
        ASSERT_EQ(Parse(bytes), HeaderParse::Ok);
        EXPECT_EQ(record.dwTimeStamp, c.stamp);
    }
}

// Zero unpacks to year 2000 with every other field zero. All ones shows each field's largest value
// (year offset 63, month 15, day 31, hour 31, minute 63, second 63), so unpacking does no range
// check.
TEST(PackedDateTime, FieldsAndRoundTrip)
{
    EXPECT_EQ(UnpackDeviceTime(0x1C4A3A4F), (DeviceTime{2007, 1, 5, 3, 41, 15}));
    EXPECT_EQ(UnpackDeviceTime(0), (DeviceTime{2000, 0, 0, 0, 0, 0}));
    EXPECT_EQ(UnpackDeviceTime(0xFFFFFFFF), (DeviceTime{2063, 15, 31, 31, 63, 63}));
    const DeviceTime t{2031, 12, 31, 23, 59, 58};
    // Packing and then unpacking a valid time must give it back unchanged.
    EXPECT_EQ(UnpackDeviceTime(PackDeviceTime(t)), t);
    EXPECT_EQ(PackDeviceTime({2007, 1, 5, 3, 41, 15}), 0x1C4A3A4Fu);
}

TEST_F(ParserFixture, RejectedAndSkippedParts)
{
    // Version other than 1: rejected on its first two bytes, nothing else happens.
    UseNewForm(true);
    // A good header carrying event word 128 sets m_dwAlarmCause to 128 first, so the rejections
    // below can be shown to leave it alone.
    fx.family = Family::B;
    NewHeaderFields good;
    good.dwFrameLength = 100;
    good.wEventWord128 = 1;
    ASSERT_EQ(Parse(EncodeRtphNewHeader(good)), HeaderParse::Ok);
    ASSERT_EQ(headerLength, 10u);
    fx.calls.clear();

    // The version word is the first two bytes, so a wrong version is rejected even when only two
    // bytes are given.
    for (uint16_t version : {0, 2, 0xD8FF}) {
        SCOPED_TRACE(version);
        NewHeaderFields bad = good;
        bad.wVersion = version;
        bad.wEventWord512 = 5;
        auto bytes = EncodeRtphNewHeader(bad);
        // Sentinel values in record and headerLength show that a rejected parse writes nothing
        // back.
        record.dwFrameLength = 1234;
        headerLength = 10;
        const RTPH_Struct before = record;
        EXPECT_EQ(parser.Parse(bytes.data(), 2, headerLength, record), HeaderParse::Rejected);
        EXPECT_EQ(parser.Parse(bytes.data(), bytes.size(), headerLength, record), HeaderParse::Rejected);
        EXPECT_EQ(headerLength, 10u);
        EXPECT_EQ(record.dwFrameLength, before.dwFrameLength);
        EXPECT_EQ(parser.LastRecord().dwFrameLength, 0u);
        EXPECT_TRUE(fx.calls.empty());
        // The cause is still 128 from the good header: a rejected header does not reach the alarm
        // route.
        EXPECT_EQ(parser.m_dwAlarmCause, 128u);
    }

    // Family C: a length shorter than the header is rejected; equal is an empty frame.
    fx.family = Family::C;
    NewHeaderFields c;
    c.dwTimeValue = 1;
    // wRawLength writes the wire length as given, skipping the encoder's adjustment, so the test
    // can place it just below and then at the 12-byte header size.
    c.wRawLength = 11;
    EXPECT_EQ(Parse(EncodeRtphNewHeader(c)), HeaderParse::Rejected);
    c.wRawLength = 12;
    ASSERT_EQ(Parse(EncodeRtphNewHeader(c)), HeaderParse::Ok);
    // A length equal to the header size leaves 12 - 12 = 0 frame bytes.
    EXPECT_EQ(record.dwFrameLength, 0u);
    // The flag form knows no such rule.
    UseNewForm(false);
    // Under family C the flag form keeps the length as sent: 5000 stays 5000.
    FlagHeaderFields fc;
    fc.dwFrameLength = 5000;
    ASSERT_EQ(Parse(EncodeRtphFlagHeader(fc)), HeaderParse::Ok);
    EXPECT_EQ(record.dwFrameLength, 5000u);

    // An extension block without its mark is not consumed.
    UseNewForm(true);
    fx.family = Family::A;
    NewHeaderFields x;
    x.dwFrameLength = 7;
    // Mark byte 0x33 is not an extension mark, so the block is left unread and its video-loss bit
    // is ignored.
    x.extension = FrameHeaderExtension{.byMark = 0x33, .wExtension = kExtVideoLoss};
    auto bytes = EncodeRtphNewHeader(x);
    ASSERT_EQ(Parse(bytes), HeaderParse::Ok);
    // Only the 8 bytes before the unrecognised block count as header.
    EXPECT_EQ(headerLength, 8u);
    EXPECT_EQ(record.bVideoLoss, 0);
    EXPECT_EQ(parser.Parse(bytes.data(), 8, headerLength, record), HeaderParse::Incomplete)
        << "the mark byte must be seen before the header is complete";

    // Flag form with only the video-loss bit: 4 bytes, no length.
    UseNewForm(false);
    // A flag word with only 0x1000 set is four bytes long: video loss is on and there is no length
    // field, so the length is 0.
    ASSERT_EQ(Parse(Hex("00 10 00 00")), HeaderParse::Ok);
    EXPECT_EQ(headerLength, 4u);
    EXPECT_EQ(record.bVideoLoss, 1);
    EXPECT_EQ(record.dwFrameLength, 0u);
}

// Camera mode is posted as a call only for family C (0xC3 = 195); for family A its byte is read
// silently. R.E.T.R. is reported before the network-backup status text in both forms.
TEST_F(ParserFixture, ExtensionActionsAndStatusTexts)
{
    struct Case {
        const char *name;
        bool newForm;
        Family family;
        std::vector<uint8_t> bytes;
        std::vector<std::string> calls;
    } cases[] = {
        {"new form, camera mode posted for family C", true, Family::C,
         EncodeRtphNewHeader({.dwFrameLength = 50,
                              .bLengthCountsHeader = true,
                              .extension = FrameHeaderExtension{.wExtension = kExtCameraMode, .byCameraMode = 0xC3}}),
         {"cameramode 195"}},
        {"new form, camera mode byte consumed but not posted for family A", true, Family::A,
         EncodeRtphNewHeader({.extension = FrameHeaderExtension{.wExtension = kExtCameraMode, .byCameraMode = 3}}), {}},
        {"new form, network backup text and R.E.T.R. in their order", true, Family::A,
         EncodeRtphNewHeader(
             {.extension = FrameHeaderExtension{.wExtension = kExtNetworkBackup | kExtRetr, .byRetrState = 1}}),
         {"retr 1", "status Network backup,stop video!!"}},
        {"flag form, R.E.T.R. and network backup", false, Family::A,
         EncodeRtphFlagHeader({.byRetrState = 0, .bNetworkBackup = true}), {"retr 0", "status Network backup,stop video!!"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        UseNewForm(c.newForm);
        fx.family = c.family;
        fx.calls.clear();
        ASSERT_EQ(Parse(c.bytes), HeaderParse::Ok);
        EXPECT_EQ(headerLength, c.bytes.size());
        EXPECT_EQ(fx.calls, c.calls);
    }
}

// Three parses, with t1 twice and then t2, move the device clock each time the value differs.
// Families B and C post the info area once per change, giving two posts: the first t1 after the
// clock is cleared, and then t2.
TEST_F(ParserFixture, DeviceClockUpdatesAndInfoAreaForFamiliesBAndC)
{
    for (Family family : {Family::A, Family::B, Family::C, Family::D}) {
        SCOPED_TRACE(static_cast<int>(family));
        fx.family = family;
        // Clearing the clock makes the first t1 count as a change.
        fx.clock.SetIfChanged({});
        const bool posts = family == Family::B || family == Family::C;
        for (bool newForm : {true, false}) {
            UseNewForm(newForm);
            auto header = [&](uint32_t packed) {
                return newForm ? EncodeRtphNewHeader({.dwFrameLength = 20, .bLengthCountsHeader = family == Family::C,
                                                      .dwPackedDateTime = packed})
                               : EncodeRtphFlagHeader({.dwPackedDateTime = packed});
            };
            const uint32_t t1 = PackDeviceTime({2024, 2, 29, 23, 59, 59});
            // The flag form uses a different t2, but it still differs from t1, so the count of
            // changes is the same.
            const uint32_t t2 = newForm ? PackDeviceTime({2024, 3, 1, 0, 0, 0}) : 0x1C4A3A4F;
            fx.calls.clear();
            ASSERT_EQ(Parse(header(t1)), HeaderParse::Ok);
            ASSERT_EQ(Parse(header(t1)), HeaderParse::Ok);
            EXPECT_EQ(fx.clock.Get(), UnpackDeviceTime(t1));
            ASSERT_EQ(Parse(header(t2)), HeaderParse::Ok);
            EXPECT_EQ(fx.clock.Get(), UnpackDeviceTime(t2));
            const std::vector<std::string> expected =
                posts ? std::vector<std::string>{"infoarea", "infoarea"} : std::vector<std::string>{};
            EXPECT_EQ(fx.calls, expected);
        }
    }
}

// The alarm route: sequences of headers with the calls each one makes.
TEST_F(ParserFixture, AlarmRouteDecisionsPerFamilyAndGate)
{
    // One header in a sequence, the calls it must make, and the recorder's file state to set
    // before the next header arrives.
    struct Step {
        std::vector<uint8_t> bytes;
        std::vector<std::string> calls;
        // This stands in for the recorder, which opens a file after "record start" and closes it
        // after "record stop".
        bool fileOpenAfter = false; // the recorder's state before the next header
    };
    struct Case {
        const char *name;
        bool newForm;
        Family family;
        bool peripheral;
        bool gate;
        bool soundPlaying;
        bool fileOpen;
        std::vector<Step> steps;
    };
    // Each word is optional: nullopt leaves the field out of the header, while 0 sends it with
    // value zero, and the tests treat these two differently.
    auto newWords = [](std::optional<uint16_t> motion, std::optional<uint16_t> e128, std::optional<uint16_t> e512) {
        return EncodeRtphNewHeader(
            {.dwFrameLength = 10, .wMotionDetect = motion, .wEventWord128 = e128, .wEventWord512 = e512});
    };
    // Takes the event-128 word first and the motion word second, the reverse of newWords.
    auto flagWords = [](std::optional<uint16_t> e128, std::optional<uint16_t> motion, std::optional<uint16_t> e512) {
        return EncodeRtphFlagHeader({.dwFrameLength = 10, .wEventWord128 = e128, .wMotionDetect = motion, .wEventWord512 = e512});
    };
    // In family B's second case, event word 4 starts sound and recording; the next header without
    // words plays audio 2 and stops the recording; the third without words makes no call, so the
    // absence acts only once.
    const std::vector<Case> cases = {
        {"family B, zero motion word: sound starts, a running recording stops", true, Family::B, false, true, false, true,
         {{newWords(0, {}, {}), {"audio 0", "record stop"}}}},
        {"family B, non-zero word starts sound and recording; its absence stops the sound once", true, Family::B,
         false, true, false, false,
         {{newWords({}, 4, {}), {"audio 0", "record start"}, true},
          {newWords({}, {}, {}), {"audio 2", "record stop"}},
          {newWords({}, {}, {}), {}}}},
        {"family D, the same route", false, Family::D, false, true, false, false,
         {{flagWords({}, {}, 0x10), {"audio 0", "record start"}, true}, {flagWords({}, {}, {}), {"audio 2", "record stop"}}}},
        {"sound already playing: no start message", true, Family::B, false, true, true, false,
         {{newWords(1, {}, {}), {"record start"}}}},
        {"closed gate: no sound and no recording, an open file is closed", false, Family::B, false, false, false, true,
         {{flagWords(3, {}, {}), {"record stop"}}}},
        {"family A without a peripheral DVR: nothing", true, Family::A, false, true, false, false,
         {{newWords({}, 1, {}), {}}}},
        {"family A with a peripheral DVR", true, Family::A, true, true, false, false,
         {{newWords({}, 1, {}), {"audio 0", "record start"}}}},
        {"family C: nothing even with words", false, Family::C, false, true, false, true,
         {{flagWords(1, 1, 1), {}}}},
        {"a new kind in the same header as the old kind's absence: the start wins", true, Family::B, false, true, false,
         false,
         {{newWords({}, 1, {}), {"audio 0", "record start"}, true},
          {newWords({}, {}, 1), {"audio 0"}, true},
          {newWords({}, {}, {}), {"audio 2", "record stop"}}}},
        {"flag form: R.E.T.R. comes first and opens the gate for the words", false, Family::A, true, false, false,
         false,
         {{EncodeRtphFlagHeader({.dwFrameLength = 10, .byRetrState = 1, .wEventWord128 = 2}),
           {"retr 1", "audio 0", "record start"}}}},
        {"new form: the extension comes after the words, which see the old gate", true, Family::A, true, false, false,
         false,
         {{EncodeRtphNewHeader({.wEventWord128 = 2, .extension = FrameHeaderExtension{.wExtension = kExtRetr, .byRetrState = 1}}),
           {"retr 1"}},
          {newWords({}, 2, {}), {"audio 0", "record start"}}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Alarm state carries from one header to the next, so each case gets a new parser and a
        // new effects recorder.
        CFrameHeaderParser p;
        RecordingEffects e;
        p.SetEffects(&e);
        p.m_bNewHeader = c.newForm;
        e.family = c.family;
        e.peripheral = c.peripheral;
        e.gate = c.gate;
        e.soundPlaying = c.soundPlaying;
        e.fileOpen = c.fileOpen;
        for (size_t i = 0; i < c.steps.size(); ++i) {
            SCOPED_TRACE(i);
            const Step &s = c.steps[i];
            e.calls.clear();
            uint32_t len = 0;
            RTPH_Struct r;
            ASSERT_EQ(p.Parse(s.bytes.data(), s.bytes.size(), len, r), HeaderParse::Ok);
            EXPECT_EQ(e.calls, s.calls);
            // Updates the file state before the next step, as the recorder would after this
            // header's calls.
            e.fileOpen = s.fileOpenAfter;
        }
    }
}

// With multiple channels and auto switch on, family A switches to the channel of the lowest set
// bit: 0x0004 is bit 2, so channel 3; 0x8000 is channel 16; 0x0006 has bits 1 and 2, so channel 2.
// Family B takes the alarm route instead. Both forms store the word in m_wAlarmData and set the
// cause to 256.
TEST_F(ParserFixture, MotionWordSwitchesToTheLowestAlarmingChannel)
{
    struct Case {
        Family family;
        bool multi;
        bool autoSwitch;
        uint16_t word;
        std::vector<std::string> calls;
    } cases[] = {
        {Family::A, true, true, 0x0004, {"channel 3"}},
        {Family::A, true, true, 0x8000, {"channel 16"}},
        {Family::A, true, true, 0x0006, {"channel 2"}},
        {Family::A, true, true, 0x0000, {}},
        {Family::A, false, true, 0x0004, {}},
        {Family::A, true, false, 0x0004, {}},
        {Family::B, true, true, 0x0004, {"audio 0", "record start"}},
    };
    for (bool newForm : {true, false}) {
        for (const auto &c : cases) {
            // Because the same cases run once for each form, the trace names the form and the
            // word.
            SCOPED_TRACE(::testing::Message() << "new form " << newForm << " word " << c.word);
            UseNewForm(newForm);
            fx.family = c.family;
            fx.multi = c.multi;
            fx.autoSwitch = c.autoSwitch;
            fx.calls.clear();
            ASSERT_EQ(Parse(newForm ? EncodeRtphNewHeader({.wMotionDetect = c.word})
                                    : EncodeRtphFlagHeader({.wMotionDetect = c.word})),
                      HeaderParse::Ok);
            EXPECT_EQ(fx.calls, c.calls);
            // The word is stored even when no switch happens, including when it is 0.
            EXPECT_EQ(parser.m_wAlarmData.load(), c.word);
            EXPECT_EQ(parser.m_dwAlarmCause, 256u);
        }
    }
}

// ResetAlarmState returns true only while an event word is held, clears m_wAlarmData, and returns
// false when called again, while m_dwAlarmCause stays 512.
TEST_F(ParserFixture, ResetAlarmStateClearsTheLastEventWord)
{
    UseNewForm(false);
    EXPECT_FALSE(parser.ResetAlarmState());
    // Event word 0x0100 in the 512 field is the held state that the second reset clears.
    ASSERT_EQ(Parse(EncodeRtphFlagHeader({.wEventWord512 = 0x0100})), HeaderParse::Ok);
    EXPECT_TRUE(parser.ResetAlarmState());
    EXPECT_EQ(parser.m_wAlarmData.load(), 0);
    EXPECT_FALSE(parser.ResetAlarmState());
    // The cause stays: the kind's absence still stops the sound.
    EXPECT_EQ(parser.m_dwAlarmCause, 512u);
}

} // namespace
