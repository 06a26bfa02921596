// The typed section models against images built byte by byte: every field's
// offset and width (read from a fixture, written back into a copy with every
// other byte unchanged), the family readings of shared bytes, the PPPOE layout
// by firmware, the whole-configuration reply read through the models, and
// every section written back to the simulated device.
#include "net/sys_cfg_sections.h"

#include "core/app_state.h"
#include "net/sys_cfg.h"

#include "net/sim_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <type_traits>
#include <vector>

using namespace vexlo;

namespace {

using Img = std::vector<uint8_t>;

// How a case places its value in the image: numbers little-endian, addresses first octet first,
// texts as zero-padded bytes.
enum class Kind { Num, Ip, Text };

// One field: where the layout puts it (offsets written out here, not taken
// from the models) and how to read and change it through its model.
struct FieldCase {
    std::string name;
    // Size of the section image the case is run against, taken from the model's kBytes.
    size_t sectionBytes;
    // Byte offset of the field inside its section, written out by hand so that an offset wrong in
    // the model shows.
    size_t at;
    size_t width;
    Kind kind;
    // Set for Num and Ip cases only; readText is set for Text cases only, and the other is
    // nullptr.
    std::function<uint64_t(const Img &)> readNum;
    std::function<std::string(const Img &)> readText;
    // Unpacks the image, assigns the number or the text to the member, packs it again and returns
    // the new image.
    std::function<Img(const Img &, uint64_t, const std::string &)> write;
};

// Views the first kBytes of the image as the fixed-size span that the model's Unpack takes; the
// image must hold at least that many bytes.
template <class M> M Load(const Img &image)
{
    return M::Unpack(std::span<const uint8_t, M::kBytes>(image.data(), M::kBytes));
}
template <class M> Img Store(const M &m)
{
    const auto out = m.Pack();
    return Img(out.begin(), out.end());
}

// The cast to the member's own type narrows the 64-bit test value, so 0xF1E2D3C4B5A69788 put into
// a one-byte member becomes 0x88.
#define NUM(M, member, at, width)                                                                                   \
    FieldCase{#M "." #member, M::kBytes, at, width, Kind::Num,                                                      \
              [](const Img &i) { return static_cast<uint64_t>(Load<M>(i).member); }, nullptr,                       \
              [](const Img &i, uint64_t v, const std::string &) {                                                   \
                  auto m = Load<M>(i);                                                                              \
                  m.member = static_cast<std::remove_cvref_t<decltype(m.member)>>(v);                                                    \
                  return Store(m);                                                                                  \
              }}
// Addresses go through Ipv4ToU32 and U32ToIpv4, so the 32-bit value that PutNumber stores first
// octet first is the one the model gives back.
#define IP(M, member, at)                                                                                           \
    FieldCase{#M "." #member, M::kBytes, at, 4, Kind::Ip,                                                           \
              [](const Img &i) { return static_cast<uint64_t>(Ipv4ToU32(Load<M>(i).member)); }, nullptr,            \
              [](const Img &i, uint64_t v, const std::string &) {                                                   \
                  auto m = Load<M>(i);                                                                              \
                  m.member = U32ToIpv4(static_cast<uint32_t>(v));                                                   \
                  return Store(m);                                                                                  \
              }}
// A text field is read and written as a std::string, and the number argument of write is ignored.
#define TEXT(M, member, at, width)                                                                                  \
    FieldCase{#M "." #member, M::kBytes, at, width, Kind::Text, nullptr,                                            \
              [](const Img &i) { return Load<M>(i).member; },                                                       \
              [](const Img &i, uint64_t, const std::string &t) {                                                    \
                  auto m = Load<M>(i);                                                                              \
                  m.member = t;                                                                                     \
                  return Store(m);                                                                                  \
              }}

// Some offsets appear twice for one section, where two readings share bytes: SECURE names and
// listedNames at 8, SNTP timeServer and mailContinuation at 8, RS485 protocols and channel names
// from 44, ALARM inputTypes[1] and sourceBits at 9.
std::vector<FieldCase> Cases()
{
    return {
        NUM(SysCfgINF, featureMask, 20, 4),
        TEXT(SysCfgINF, modelText, 24, 8),

        IP(SysCfgIP, address, 4),
        IP(SysCfgIP, mask, 8),
        IP(SysCfgIP, gateway, 12),
        NUM(SysCfgIP, webPort, 16, 2),
        NUM(SysCfgIP, ipType, 22, 1),
        NUM(SysCfgIP, bitRate, 23, 1),

        NUM(SysCfgSECURE, maxAccounts, 2, 1),
        NUM(SysCfgSECURE, loginRecordFlags, 3, 1),
        TEXT(SysCfgSECURE, names[0], 8, 16),
        TEXT(SysCfgSECURE, names[4], 72, 16),
        TEXT(SysCfgSECURE, passwords[0], 88, 16),
        TEXT(SysCfgSECURE, passwords[4], 152, 16),
        NUM(SysCfgSECURE, levels[0], 168, 1),
        NUM(SysCfgSECURE, levels[4], 172, 1),
        NUM(SysCfgSECURE, lifeTimes[0], 176, 4),
        NUM(SysCfgSECURE, lifeTimes[4], 192, 4),
        TEXT(SysCfgSECURE, listedNames[0], 8, 16),
        TEXT(SysCfgSECURE, listedNames[5], 88, 16),
        TEXT(SysCfgSECURE, listedNames[10], 168, 16),

        NUM(SysCfgDNS, autoDns, 3, 1),
        IP(SysCfgDNS, server, 4),

        NUM(SysCfgSMTP, auth, 4, 1),
        NUM(SysCfgSMTP, ddnsEnable, 5, 1),
        TEXT(SysCfgSMTP, mailServer, 8, 64),
        TEXT(SysCfgSMTP, senderFirst, 72, 16),
        TEXT(SysCfgSMTP, provider, 88, 16),
        TEXT(SysCfgSMTP, ddnsUser, 104, 16),
        TEXT(SysCfgSMTP, ddnsPassword, 120, 16),
        TEXT(SysCfgSMTP, recipients[0], 136, 48),
        TEXT(SysCfgSMTP, recipients[3], 280, 48),
        TEXT(SysCfgSMTP, ddnsDomain, 328, 48),
        TEXT(SysCfgSMTP, loginUser, 376, 32),
        TEXT(SysCfgSMTP, loginPassword, 408, 32),

        TEXT(SysCfgFTP, server, 4, 32),
        TEXT(SysCfgFTP, user, 36, 16),
        TEXT(SysCfgFTP, password, 52, 16),
        TEXT(SysCfgFTP, directory, 68, 32),
        NUM(SysCfgFTP, port, 100, 2),

        TEXT(SysCfgSYSTEM, mailContinuation, 4, 32),
        TEXT(SysCfgSYSTEM, title, 20, 16),

        NUM(SysCfgSNTP, zoneHours, 2, 1),
        NUM(SysCfgSNTP, zoneMinutes, 3, 1),
        NUM(SysCfgSNTP, zoneIndex, 5, 1),
        NUM(SysCfgSNTP, timeSource, 6, 1),
        TEXT(SysCfgSNTP, timeServer, 8, 28),
        TEXT(SysCfgSNTP, mailContinuation, 8, 28),

        NUM(SysCfgRS485, ids[0], 12, 1),
        NUM(SysCfgRS485, ids[15], 27, 1),
        NUM(SysCfgRS485, kinds[0], 28, 1),
        NUM(SysCfgRS485, kinds[15], 43, 1),
        NUM(SysCfgRS485, protocols[0], 44, 1),
        NUM(SysCfgRS485, protocols[15], 59, 1),
        TEXT(SysCfgRS485, channelName1, 44, 8),
        TEXT(SysCfgRS485, channelName2, 52, 8),
        NUM(SysCfgRS485, bauds[0], 60, 4),
        NUM(SysCfgRS485, bauds[15], 120, 4),

        NUM(SysCfgALARM, pictures, 2, 1),
        NUM(SysCfgALARM, trigger, 3, 1),
        NUM(SysCfgALARM, resolution, 5, 1),
        NUM(SysCfgALARM, duration, 6, 2),
        NUM(SysCfgALARM, inputTypes[0], 8, 1),
        NUM(SysCfgALARM, inputTypes[15], 23, 1),
        NUM(SysCfgALARM, sourceBits, 9, 1),

        TEXT(SysCfgONLINE, entries[0].user, 0, 16),
        IP(SysCfgONLINE, entries[0].address, 16),
        NUM(SysCfgONLINE, entries[0].level, 20, 1),
        NUM(SysCfgONLINE, entries[0].channel, 21, 1),
        NUM(SysCfgONLINE, entries[0].resolution, 22, 1),
        NUM(SysCfgONLINE, entries[0].quality, 23, 1),
        TEXT(SysCfgONLINE, entries[9].user, 216, 16),
        NUM(SysCfgONLINE, entries[9].quality, 239, 1),

        NUM(SysCfgDVRLIVE, brightness[0], 4, 1),
        NUM(SysCfgDVRLIVE, contrast[0], 20, 1),
        NUM(SysCfgDVRLIVE, hue[0], 36, 1),
        NUM(SysCfgDVRLIVE, saturation[15], 67, 1),
        NUM(SysCfgDVRLIVE, covert[0], 84, 1),
        TEXT(SysCfgDVRLIVE, titles[0], 116, 6),
        TEXT(SysCfgDVRLIVE, titles[15], 206, 6),
        NUM(SysCfgDVRLIVE, motion[0], 308, 1),
        NUM(SysCfgDVRLIVE, ls[0], 324, 1),
        NUM(SysCfgDVRLIVE, ss[0], 340, 1),
        NUM(SysCfgDVRLIVE, ts[0], 356, 1),
        NUM(SysCfgDVRLIVE, re[15], 387, 1),
        NUM(SysCfgDVRLIVE, masks[0][0], 388, 1),
        NUM(SysCfgDVRLIVE, masks[15][23], 771, 1),

        NUM(SysCfgDVRREC, record[0], 20, 1),
        NUM(SysCfgDVRREC, record[15], 35, 1),
        NUM(SysCfgDVRREC, days[0], 87, 1),
        NUM(SysCfgDVRREC, days[6], 93, 1),
        NUM(SysCfgDVRREC, starts[0], 94, 2),
        NUM(SysCfgDVRREC, starts[6], 106, 2),
        NUM(SysCfgDVRREC, ends[0], 108, 2),
        NUM(SysCfgDVRREC, ends[6], 120, 2),

        NUM(SysCfgPERI, model1, 2, 1),
        NUM(SysCfgPERI, model2, 3, 1),
        NUM(SysCfgPERI, baud1, 4, 4),
        NUM(SysCfgPERI, baud2, 8, 4),
        NUM(SysCfgPERI, id1, 12, 1),
        NUM(SysCfgPERI, id2, 13, 1),
    };
}

// Every byte set, so that a read past a field's end or a write outside it shows.
Img Background(size_t bytes)
{
    // Every byte has its high bit set and so is never zero: byte 0 is 0x83 and byte 1 is 0x8A. A
    // text read that does not stop at its field's end, or a write that touches a neighbour,
    // changes bytes the comparisons can see.
    Img image(bytes);
    for (size_t j = 0; j < bytes; ++j)
        image[j] = static_cast<uint8_t>(0x80 | ((j * 7 + 3) & 0x7F));
    return image;
}

// The value's bytes as the layout stores them: little-endian, an address first octet first.
void PutNumber(Img &image, const FieldCase &c, uint64_t value)
{
    for (size_t k = 0; k < c.width; ++k) {
        // For an Ip field of width 4, value 0x05060708 is written 05 06 07 08; for a two-byte
        // number, 0x0708 is written 08 07.
        const size_t shift = c.kind == Kind::Ip ? 8 * (c.width - 1 - k) : 8 * k;
        image[c.at + k] = static_cast<uint8_t>(value >> shift);
    }
}

// Pads with zeros up to the field's width; a text of the full width leaves no terminating zero.
void PutText(Img &image, const FieldCase &c, const std::string &text)
{
    for (size_t k = 0; k < c.width; ++k)
        image[c.at + k] = k < text.size() ? static_cast<uint8_t>(text[k]) : 0;
}

uint64_t Mask(size_t width)
{
    // Width 8 needs the special case, because shifting a 64-bit value by 64 is undefined; width 2
    // gives 0xFFFF.
    return width >= 8 ? ~0ull : (1ull << (8 * width)) - 1;
}

// Cycles through 26 letters from `first`, so a longer string always begins with the shorter one;
// the truncation check below relies on that.
std::string Letters(size_t n, char first)
{
    std::string s;
    for (size_t k = 0; k < n; ++k)
        s += static_cast<char>(first + static_cast<char>(k % 26));
    return s;
}

} // namespace

TEST(SysCfgSections, EveryFieldAtItsOffsetAndWidth)
{
    for (const FieldCase &c : Cases()) {
        SCOPED_TRACE(c.name);
        const Img background = Background(c.sectionBytes);
        // Read as it came, written back unchanged: the image goes back byte for byte.
        EXPECT_EQ(c.write(background, c.readNum ? c.readNum(background) : 0,
                          c.readText ? c.readText(background) : std::string()),
                  background);

        if (c.kind != Kind::Text) {
            // The test value cut to the field's width: 0x08 for one byte, 0x0708 for two,
            // 0x05060708 for four.
            const uint64_t value = 0x0102030405060708ull & Mask(c.width);
            Img fixture = background;
            PutNumber(fixture, c, value);
            // The mask drops any sign-extension bits a signed member brings, so only the field's
            // own bytes are compared.
            EXPECT_EQ(c.readNum(fixture) & Mask(c.width), value);

            // A second value that differs from the first in every byte, so a byte left unwritten
            // shows.
            const uint64_t changed = 0xF1E2D3C4B5A69788ull & Mask(c.width);
            Img expected = fixture;
            PutNumber(expected, c, changed);
            EXPECT_EQ(c.write(fixture, changed, {}), expected);
            continue;
        }

        // A shorter text ends at its zero; a byte behind the zero is not read.
        Img fixture = background;
        // Leaves a zero at width-2 and puts 'Z' in the last byte: a 6-byte field holds "abcd", 0,
        // 'Z', and the read must stop at the zero.
        const std::string shorter = Letters(c.width - 2, 'a');
        PutText(fixture, c, shorter);
        fixture[c.at + c.width - 1] = 'Z';
        EXPECT_EQ(c.readText(fixture), shorter);
        // A text as wide as the field has no zero and ends with the field.
        Img full = background;
        const std::string wide = Letters(c.width, 'A');
        PutText(full, c, wide);
        EXPECT_EQ(c.readText(full), wide);

        // Written: the whole field cleared, then the text cut to the field's width.
        Img expected = fixture;
        PutText(expected, c, "xy");
        // The expected image has "xy" followed by zeros to the field's end, so the 'Z' left behind
        // the old zero must go as well.
        EXPECT_EQ(c.write(fixture, 0, "xy"), expected);
        expected = fixture;
        PutText(expected, c, Letters(c.width, 'k'));
        // A text 5 characters too long must be cut to the field's width and must not run into the
        // next bytes.
        EXPECT_EQ(c.write(fixture, 0, Letters(c.width + 5, 'k')), expected);
    }
}

TEST(SysCfgSections, SharedBytesReadByEachFamilysReading)
{
    // SYSTEM: a changed mail continuation (families B, C, D) clears the title
    // inside it; a changed title (A, B) leaves the continuation's first 16 bytes.
    Img system = Background(36);
    auto s = Load<SysCfgSYSTEM>(system);
    s.mailContinuation = "abcde";
    Img expected = system;
    // The continuation is 32 bytes wide from 4, so it covers the title at 20..35; all of 4..35 is
    // zeroed before "abcde" goes in.
    for (size_t k = 4; k < 36; ++k)
        expected[k] = 0;
    std::memcpy(expected.data() + 4, "abcde", 5);
    EXPECT_EQ(Store(s), expected);

    s = Load<SysCfgSYSTEM>(system);
    s.title = "NVR-7";
    expected = system;
    // The title write clears only 20..35, and bytes 4..19 keep the background.
    for (size_t k = 20; k < 36; ++k)
        expected[k] = 0;
    std::memcpy(expected.data() + 20, "NVR-7", 5);
    EXPECT_EQ(Store(s), expected);
    EXPECT_EQ(Load<SysCfgSYSTEM>(expected).title, "NVR-7");

    // ALARM: the source bits (B) are the second input type (A); either reading
    // changed alone writes byte 9 and nothing else.
    Img alarm = Background(24);
    // inputTypes start at 8, so byte 9 is both inputTypes[1] and sourceBits.
    alarm[9] = 0x0C;
    auto a = Load<SysCfgALARM>(alarm);
    EXPECT_EQ(a.sourceBits, 0x0C);
    EXPECT_EQ(a.inputTypes[1], 0x0C);
    a.sourceBits = 0x03;
    expected = alarm;
    expected[9] = 0x03;
    EXPECT_EQ(Store(a), expected);

    // RS485: the two channel names (B) lie over the protocol bytes (A).
    Img rs485 = Background(124);
    // The 8-byte names at 44 and 52 fall on protocols[0] and protocols[8], which therefore read
    // the names' first letter 'C'.
    std::memcpy(rs485.data() + 44, "CH1\0\0\0\0\0CH2\0\0\0\0\0", 16);
    const auto r = Load<SysCfgRS485>(rs485);
    EXPECT_EQ(r.channelName1, "CH1");
    EXPECT_EQ(r.channelName2, "CH2");
    EXPECT_EQ(r.protocols[0], 'C');
    EXPECT_EQ(r.protocols[8], 'C');

    // SNTP +8: the time server (B, C) and the mail continuation (A) are the same text.
    Img sntp = Background(36);
    // Both readings are 28 bytes wide at offset 8, so one text written here reads the same through
    // either.
    std::memcpy(sntp.data() + 8, "pool.example\0", 13);
    const auto t = Load<SysCfgSNTP>(sntp);
    EXPECT_EQ(t.timeServer, "pool.example");
    EXPECT_EQ(t.mailContinuation, "pool.example");
}

TEST(SysCfgSections, ARewrittenTextIsClearedToItsWidthEvenWhenItReadsTheSame)
{
    // SYSTEM +4 reads "ab", with the device's bytes behind its zero (the title's among them).
    Img system = Background(36);
    std::memcpy(system.data() + 4, "ab\0", 3);
    auto s = Load<SysCfgSYSTEM>(system);
    // A model left unchanged packs back the device's bytes, including those behind the zero at 6.
    EXPECT_EQ(Store(s), system); // the same value, not marked: nothing written
    // Rewrite marks the field, so Store clears its whole width (4..35) even though the value is
    // the same; the title at 20 is cleared with it.
    s.Rewrite(s.mailContinuation);
    Img expected = system;
    for (size_t k = 4; k < 36; ++k)
        expected[k] = 0;
    std::memcpy(expected.data() + 4, "ab", 2);
    EXPECT_EQ(Store(s), expected); // the title inside it goes too (it was not changed)

    // SNTP +8: a rewritten time server is not written over by the mail
    // continuation that reads the same bytes.
    Img sntp = Background(36);
    std::memcpy(sntp.data() + 8, "old\0", 4);
    auto t = Load<SysCfgSNTP>(sntp);
    t.timeServer = "old";
    // The rewritten time server clears 8..35 and writes "old".
    t.Rewrite(t.timeServer);
    expected = sntp;
    for (size_t k = 8; k < 36; ++k)
        expected[k] = 0;
    std::memcpy(expected.data() + 8, "old", 3);
    EXPECT_EQ(Store(t), expected);
    t = Load<SysCfgSNTP>(sntp);
    t.mailContinuation = "new";
    // mailContinuation was changed and the time server only marked for rewrite, so "new" is what
    // lands at 8, over zeros through 35.
    t.Rewrite(t.timeServer); // the reading not changed: the changed one wins
    std::memcpy(expected.data() + 8, "new", 3);
    EXPECT_EQ(Store(t), expected);
}

TEST(SysCfgSections, SignedFieldsKeepTheirSign)
{
    Img sntp = Background(36);
    // As signed bytes, 0xFD is -3 and 0xE2 is -30; the zone fields must not read them as 253 and
    // 226.
    sntp[2] = 0xFD; // -3
    sntp[3] = 0xE2; // -30
    const auto t = Load<SysCfgSNTP>(sntp);
    EXPECT_EQ(t.zoneHours, -3);
    EXPECT_EQ(t.zoneMinutes, -30);

    Img secure = Background(196);
    // lifeTimes start at 176 with 4 bytes each, so entry 2 sits at 184..187; all 0xFF must read as
    // -1.
    for (size_t k = 0; k < 4; ++k)
        secure[176 + 4 * 2 + k] = 0xFF;
    EXPECT_EQ(Load<SysCfgSECURE>(secure).lifeTimes[2], -1);
}

// In these rows, family A changes layout between firmware 1051 and 1052, and B between 1006 and
// 1007; D at 1006 is old and C at 1007 new.
TEST(SysCfgSections, PppoeLayoutByFamilyAndFirmware)
{
    struct Row {
        ModelFamily family;
        const char *firmware;
        size_t userAt;
        size_t passwordAt;
        size_t width;
    };
    const Row rows[] = {
        {ModelFamily::A, "1051", 36, 52, 16}, {ModelFamily::A, "1052", 4, 36, 32},
        {ModelFamily::B, "1006", 36, 52, 16}, {ModelFamily::B, "1007", 4, 36, 32},
        {ModelFamily::D, "1006", 36, 52, 16}, {ModelFamily::C, "1007", 4, 36, 32},
        {ModelFamily::A, "105", 4, 36, 32}, // not four characters: counts as new
        {ModelFamily::B, "100", 4, 36, 32},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(std::string(row.firmware));
        const SysCfgRules rules = SysCfgRulesOf(row.family, row.firmware);
        // oldPppoe selects the layout: the user is 16 bytes at 36 and the password at 52, or the
        // user is 32 bytes at 4 and the password at 36.
        EXPECT_EQ(rules.oldPppoe, row.width == 16);
        Img image = Background(68);
        const std::string user = Letters(row.width, 'a');
        // The user fills its field with no terminating zero, so the read must take the whole width
        // in either layout.
        std::memcpy(image.data() + row.userAt, user.data(), row.width);
        std::memcpy(image.data() + row.passwordAt, "pw\0", 3);
        const auto p = SysCfgPPPOE::UnpackLayout(std::span<const uint8_t, 68>(image.data(), 68), rules.oldPppoe);
        EXPECT_EQ(p.user, user);
        EXPECT_EQ(p.password, "pw");
    }
}

TEST(SysCfgSections, WholeConfigurationReadThroughTheModels)
{
    // A fixture with fields written at their absolute offsets in the reply.
    struct Layout {
        SysCfgLayout layout;
        ModelFamily family;
        // Offset where the ONLINE section starts in the reply: 2044 in the DVR layout, 1136 in the
        // compact one.
        size_t fixed;
    };
    for (const Layout &l : {Layout{SysCfgLayout::Dvr, ModelFamily::A, 2044},
                            Layout{SysCfgLayout::Compact, ModelFamily::B, 1136}}) {
        SCOPED_TRACE(l.fixed);
        // The reply ends after a single 24-byte online entry, yet it unpacks, and entry 1 reads
        // empty.
        Img reply = Background(l.fixed + 24);
        const auto put16 = [&](size_t at, uint16_t v) {
            reply[at] = static_cast<uint8_t>(v);
            reply[at + 1] = static_cast<uint8_t>(v >> 8);
        };
        const auto putText = [&](size_t at, const char *text, size_t width) {
            for (size_t k = 0; k < width; ++k)
                reply[at + k] = k < std::strlen(text) ? static_cast<uint8_t>(text[k]) : 0;
        };
        // Each put below is a section's start plus a field offset from Cases(): IP at 44, SECURE
        // 68, DNS 264, SMTP 276, FTP 716, PPPOE 820, SYSTEM 888, SNTP 924, RS485 972, ALARM 1096,
        // with 1120 holding DVRLIVE or PERI by layout. These four bytes are 0x00000200 = 512
        // little-endian.
        reply[20] = 0x00, reply[21] = 0x02, reply[22] = 0x00, reply[23] = 0x00; // INF feature bits 512
        reply[44 + 4] = 192, reply[44 + 5] = 168, reply[44 + 6] = 1, reply[44 + 7] = 20;
        put16(44 + 16, 8080);
        putText(68 + 8, "admin", 16);
        reply[264 + 3] = 1;
        putText(276 + 328, "cam.example.net", 48);
        put16(716 + 100, 2121);
        // Firmware "1060" is passed to UnpackSysCfgAll, and the PPPOE check at 1037 reads with
        // oldPppoe false, so the user sits at +4.
        putText(820 + 4, "dsl-user", 32); // PPPOE, new layout ("1060")
        putText(888 + 20, "LOBBY", 16);
        reply[924 + 5] = 42;
        reply[972 + 12] = 7;
        put16(1096 + 6, 30);
        if (l.layout == SysCfgLayout::Dvr) {
            putText(1120 + 116, "GATE", 6);
            reply[1892 + 0] = 0x5A; // DVROSD
            reply[1912 + 87] = 10;
            // Stored low byte first: 0x1E, then 0x08.
            put16(1912 + 94, 0x081E);
        } else {
            reply[1120 + 12] = 3;
            // PERI baud2 at +8, little-endian 0x00009600 = 38400.
            reply[1120 + 8] = 0x00, reply[1120 + 9] = 0x96, reply[1120 + 10] = 0, reply[1120 + 11] = 0; // 38400
        }
        putText(l.fixed, "viewer", 16); // ONLINE entry 0

        SysCfgCopies copies;
        ASSERT_TRUE(UnpackSysCfgAll(reply, l.layout, "1060", copies));
        EXPECT_EQ(SysCfgINF::Unpack(copies.m_SysCfgINF).featureMask, 512u);
        const auto ip = SysCfgIP::Unpack(copies.m_SysCfgIP);
        EXPECT_EQ(Ipv4Text(ip.address), "192.168.1.20");
        EXPECT_EQ(ip.webPort, 8080);
        EXPECT_EQ(SysCfgSECURE::Unpack(copies.m_SysCfgSECURE).names[0], "admin");
        EXPECT_EQ(SysCfgDNS::Unpack(copies.m_SysCfgDNS).autoDns, 1);
        EXPECT_EQ(SysCfgSMTP::Unpack(copies.m_SysCfgSMTP).ddnsDomain, "cam.example.net");
        EXPECT_EQ(SysCfgFTP::Unpack(copies.m_SysCfgFTP).port, 2121);
        EXPECT_EQ(SysCfgPPPOE::UnpackLayout(copies.m_SysCfgPPPOE, false).user, "dsl-user");
        EXPECT_EQ(SysCfgSYSTEM::Unpack(copies.m_SysCfgSYSTEM).title, "LOBBY");
        EXPECT_EQ(SysCfgSNTP::Unpack(copies.m_SysCfgSNTP).zoneIndex, 42);
        EXPECT_EQ(SysCfgRS485::Unpack(copies.m_SysCfgRS485).ids[0], 7);
        EXPECT_EQ(SysCfgALARM::Unpack(copies.m_SysCfgALARM).duration, 30);
        EXPECT_EQ(SysCfgONLINE::Unpack(copies.m_SysCfgONLINE).entries[0].user, "viewer");
        EXPECT_EQ(SysCfgONLINE::Unpack(copies.m_SysCfgONLINE).entries[1].user, "");
        if (l.layout == SysCfgLayout::Dvr) {
            EXPECT_EQ(SysCfgDVRLIVE::Unpack(copies.m_SysCfgDVRLIVE).titles[0], "GATE");
            EXPECT_EQ(copies.m_SysCfgDVROSD[0], 0x5A);
            const auto rec = SysCfgDVRREC::Unpack(copies.m_SysCfgDVRREC);
            EXPECT_EQ(rec.days[0], 10);
            EXPECT_EQ(rec.starts[0], 0x081E);
        } else {
            const auto peri = SysCfgPERI::Unpack(copies.m_SysCfgPERI);
            EXPECT_EQ(peri.id1, 3);
            EXPECT_EQ(peri.baud2, 38400u);
        }
    }
}

TEST(SysCfgSections, SixCharacterCameraTitlesFollowEachOther)
{
    Img live = Background(772);
    std::memcpy(live.data() + 116, "CAM001CAM002", 12);
    live[128] = 0;
    const auto m = Load<SysCfgDVRLIVE>(live);
    EXPECT_EQ(m.titles[0], "CAM001");
    EXPECT_EQ(m.titles[1], "CAM002");
    EXPECT_EQ(m.titles[2], "");

    auto changed = m;
    changed.titles[0] = "DOOR12";
    Img expected = live;
    std::memcpy(expected.data() + 116, "DOOR12", 6);
    EXPECT_EQ(Store(changed), expected);
}

// ---- against the simulator ----

namespace {

// Gives the byte image in the copies for a section number; an unknown number gives an empty span,
// which the loop below skips.
std::span<uint8_t> ImageOf(SysCfgCopies &c, uint8_t section)
{
    switch (section) {
    case kSysCfgINF: return c.m_SysCfgINF;
    case kSysCfgIP: return c.m_SysCfgIP;
    case kSysCfgSECURE: return c.m_SysCfgSECURE;
    case kSysCfgDNS: return c.m_SysCfgDNS;
    case kSysCfgSMTP: return c.m_SysCfgSMTP;
    case kSysCfgFTP: return c.m_SysCfgFTP;
    case kSysCfgPPPOE: return c.m_SysCfgPPPOE;
    case kSysCfgSYSTEM: return c.m_SysCfgSYSTEM;
    case kSysCfgSNTP: return c.m_SysCfgSNTP;
    case kSysCfgIMG: return c.m_SysCfgIMG;
    case kSysCfgRS485: return c.m_SysCfgRS485;
    case kSysCfgALARM: return c.m_SysCfgALARM;
    case kSysCfgDVRLIVE: return c.m_SysCfgDVRLIVE;
    case kSysCfgDVROSD: return c.m_SysCfgDVROSD;
    case kSysCfgDVRREC: return c.m_SysCfgDVRREC;
    case kSysCfgPERI: return c.m_SysCfgPERI;
    default: return {};
    }
}

class SysCfgSectionsOnDevice : public vexlo::test::SimFixture, public testing::WithParamInterface<const char *> {
protected:
    // Sets the simulator's model before SimFixture::SetUp starts it; SetUp then copies the same
    // name and the simulator's firmware into the state, so the client and the device agree on
    // both.
    devicesim::SimOptions Options() const override
    {
        devicesim::SimOptions o = SimFixture::Options();
        o.model = GetParam();
        return o;
    }
    void SetUp() override
    {
        SimFixture::SetUp();
        m_app->m_strProductID = GetParam();
        m_app->str_FWVersion = m_sim.GetDevice().Profile().firmware;
    }
    // The section bytes the simulated device holds, as a string, for byte-for-byte comparison with
    // what was sent.
    std::string Stored(const char *name) { return *m_sim.GetDevice().Sections().Get(name); }
};

} // namespace

TEST_P(SysCfgSectionsOnDevice, EverySectionWrittenBackIsStoredByteForByte)
{
    // Reads every section first, so each copy holds the device's own image before one byte of it
    // is changed.
    ASSERT_EQ(GetSysCfg(kSysCfgALL, {}), 1);
    // The device reports where it listens.
    const auto ip = SysCfgIP::Unpack(m_app->m_SysCfgIP);
    EXPECT_EQ(Ipv4Text(ip.address), "127.0.0.1");
    EXPECT_EQ(ip.webPort, m_sim.Port());
    EXPECT_EQ(ip.ipType, 0);

    const bool compact = m_sim.GetDevice().Profile().CompactLayout();
    for (uint8_t s = 0; s < kSysCfgALL; ++s) {
        const std::span<uint8_t> image = ImageOf(*m_app, s);
        // PERI is written only in the compact layout, and DVRLIVE through DVRREC only in the
        // other; every other section is always written.
        const bool kept = s == kSysCfgPERI ? compact : (s >= kSysCfgDVRLIVE && s <= kSysCfgDVRREC) ? !compact : true;
        if (image.empty() || !kept)
            continue;
        SCOPED_TRACE(SysCfgSectionTable[s].name);
        // Flipping the middle byte makes each image differ from what the device held, so a stored
        // copy proves the write arrived.
        image[image.size() / 2] ^= 0xFF;
        ASSERT_EQ(SendSysCfgSection(s, image), 1);
        const std::string body(image.begin(), image.end());
        EXPECT_EQ(Stored(SysCfgSectionTable[s].name), body);
        const std::string raw = LastRequest();
        // The raw request ends with the section image, so the image goes out unchanged as the
        // body.
        EXPECT_EQ(raw.substr(raw.size() - body.size()), body);
    }

    // A write the device refuses changes nothing there.
    const std::string before = Stored("IP");
    // The device answers writes to IP with 403: SendSysCfgSection returns 0 and the stored bytes
    // stay as they were; Refuse with 0 lets the next write through.
    ASSERT_TRUE(m_sim.GetDevice().Sections().Refuse("IP", 403));
    auto changed = SysCfgIP::Unpack(m_app->m_SysCfgIP);
    changed.webPort = 8081;
    EXPECT_EQ(SendSysCfgSection(kSysCfgIP, changed.Pack()), 0);
    EXPECT_EQ(Stored("IP"), before);
    ASSERT_TRUE(m_sim.GetDevice().Sections().Refuse("IP", 0));
    EXPECT_EQ(SendSysCfgSection(kSysCfgIP, changed.Pack()), 1);
    // Views the stored string as the 24-byte IP image to read back the port that was written.
    EXPECT_EQ(SysCfgIP::Unpack(std::span<const uint8_t, 24>(
                                   reinterpret_cast<const uint8_t *>(Stored("IP").data()), 24))
                  .webPort,
              8081);
}

// The whole suite runs once per model name; which layout each takes comes from the simulator's
// profile.
INSTANTIATE_TEST_SUITE_P(Models, SysCfgSectionsOnDevice, testing::Values("K9P4", "K3T1"));
