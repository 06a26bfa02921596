// The sheet's baseline (the section models as loaded) and what each page
// shows of it, the time-zone table and the senders' pure steps (mail sender
// split, zone rows, the Network sender's PPPOE and IP writes with its pending
// address and port).
#include "setup_core/sys_cfg_apply.h"

#include "core/text_table.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

using namespace vexlo;

namespace {

// Copies the bytes of a string_view into the image at offset at, adding no terminator; a
// std::string argument lands here, so a zero appended to it, as in std::string(31, 'd') + '\0', is
// written too. The caller keeps at + size within N.
template <size_t N> void Put(std::array<uint8_t, N> &image, size_t at, std::string_view bytes)
{
    std::memcpy(image.data() + at, bytes.data(), bytes.size());
}
// A literal with its zero bytes, without the one that ends it.
template <size_t N, size_t M> void Put(std::array<uint8_t, N> &image, size_t at, const char (&bytes)[M])
{
    // String literals pick this overload, and M - 1 copies every byte but the literal's own end,
    // so embedded zeros are written: "dyndns\0" has M = 8 and puts seven bytes, the six letters
    // and one zero.
    std::memcpy(image.data() + at, bytes, M - 1);
}
// Stores v low byte first, so 8080 (0x1F90) becomes 0x90 then 0x1F, the two bytes the port check
// reads back at IP offsets 16 and 17.
template <size_t N> void Put16(std::array<uint8_t, N> &image, size_t at, uint16_t v)
{
    image[at] = static_cast<uint8_t>(v);
    image[at + 1] = static_cast<uint8_t>(v >> 8);
}
// Writes the low 16 bits and then the high 16 bits, each little-endian, so 115200 (0x0001C200)
// lands as 00 C2 01 00.
template <size_t N> void Put32(std::array<uint8_t, N> &image, size_t at, uint32_t v)
{
    Put16(image, at, static_cast<uint16_t>(v));
    Put16(image, at + 2, static_cast<uint16_t>(v >> 16));
}
// Returns n raw bytes from offset at, zeros included, so a comparison also sees the padding after
// a text.
template <size_t N> std::string At(const std::array<uint8_t, N> &image, size_t at, size_t n)
{
    return std::string(reinterpret_cast<const char *>(image.data()) + at, n);
}

// The mask defaults to 0; the provider rows show that a mask of 128 or 512 changes what an unknown
// provider text loads as.
SysCfgDevice Device(ModelFamily family, const char *firmware, uint32_t mask = 0)
{
    return SysCfgDevice{family, firmware, mask};
}

} // namespace

TEST(LoadFromSystemConfig, Rules)
{
    // Each row names its case, gives the device, a lambda that puts bytes into a fresh
    // SysCfgCopies, and a lambda that checks the baseline loaded from those bytes.
    struct Row {
        const char *what;
        SysCfgDevice device;
        std::function<void(SysCfgCopies &)> images;
        std::function<void(const SheetBaseline &)> check;
    };
    using S = SheetBaseline;
    const Row rows[] = {
        // DDNS provider: the three names; another text gives 0 on an edition, else the sentinel.
        {"provider dyndns", Device(ModelFamily::B, "1010"), [](SysCfgCopies &c) { Put(c.m_SysCfgSMTP, 88, "dyndns\0"); },
         [](const S &b) { EXPECT_EQ(DdnsValuesOf(b).providerIndex, 1); }},
        {"provider statdns", Device(ModelFamily::A, "1060"), [](SysCfgCopies &c) { Put(c.m_SysCfgSMTP, 88, "statdns\0"); },
         [](const S &b) { EXPECT_EQ(DdnsValuesOf(b).providerIndex, 2); }},
        {"provider unknown", Device(ModelFamily::B, "1010"), [](SysCfgCopies &c) { Put(c.m_SysCfgSMTP, 88, "noip\0"); },
         [](const S &b) { EXPECT_EQ(DdnsValuesOf(b).providerIndex, kProviderUnknown); }},
        {"provider edition 512", Device(ModelFamily::B, "1010", 512),
         [](SysCfgCopies &c) { Put(c.m_SysCfgSMTP, 88, "tolvenmark\0"); }, [](const S &b) { EXPECT_EQ(DdnsValuesOf(b).providerIndex, 0); }},
        {"provider edition 128", Device(ModelFamily::A, "1060", 128),
         [](SysCfgCopies &c) { Put(c.m_SysCfgSMTP, 88, "hexbarrow\0"); }, [](const S &b) { EXPECT_EQ(DdnsValuesOf(b).providerIndex, 0); }},

        // Mail sender: the continuation counts behind exactly 15 characters, where the firmware has one.
        {"sender A 1027 continued", Device(ModelFamily::A, "1027"),
         [](SysCfgCopies &c) {
             // The sender's first 15 characters sit at SMTP offset 72 with no zero after them; on
             // family A "1027" the rest comes from SNTP offset 8, and the two parts join into the
             // 28-character address.
             Put(c.m_SysCfgSMTP, 72, "alarms.frontdoo");
             Put(c.m_SysCfgSNTP, 8, "r@example.com\0");
         },
         [](const S &b) { EXPECT_EQ(MailValuesOf(b).sender, "alarms.frontdoor@example.com"); }},
        {"sender A 1026 not continued", Device(ModelFamily::A, "1026"),
         [](SysCfgCopies &c) {
             // The same bytes on "1026" load only the 15 characters, so the firmware text alone
             // decides whether the SNTP continuation is read.
             Put(c.m_SysCfgSMTP, 72, "alarms.frontdoo");
             Put(c.m_SysCfgSNTP, 8, "r@example.com\0");
         },
         [](const S &b) { EXPECT_EQ(MailValuesOf(b).sender, "alarms.frontdoo"); }},
        {"sender B 1003 continued from SYSTEM", Device(ModelFamily::B, "1003"),
         [](SysCfgCopies &c) {
             Put(c.m_SysCfgSMTP, 72, "alarms.frontdoo");
             Put(c.m_SysCfgSYSTEM, 4, "r@ex.org\0");
         },
         [](const S &b) { EXPECT_EQ(MailValuesOf(b).sender, "alarms.frontdoor@ex.org"); }},
        {"sender of 14 not continued", Device(ModelFamily::D, "1010"),
         [](SysCfgCopies &c) {
             // Fourteen characters and a zero: only a sender filling all 15 places is continued,
             // so "xyz" at SYSTEM offset 4 is not appended.
             Put(c.m_SysCfgSMTP, 72, "a@example.comm\0");
             Put(c.m_SysCfgSYSTEM, 4, "xyz\0");
         },
         [](const S &b) { EXPECT_EQ(MailValuesOf(b).sender, "a@example.comm"); }},
        {"sender of 16 read as 15", Device(ModelFamily::C, "1002"),
         [](SysCfgCopies &c) { Put(c.m_SysCfgSMTP, 72, "0123456789abcdef"); },
         [](const S &b) { EXPECT_EQ(MailValuesOf(b).sender, "0123456789abcde"); }},

        // FTP: a text too long for the page's edit gives an empty baseline.
        {"ftp over-long texts", Device(ModelFamily::A, "1060"),
         [](SysCfgCopies &c) {
             // Thirty-two bytes with no zero do not fit the page's edit, so the loaded server is
             // empty rather than cut to a shorter text.
             Put(c.m_SysCfgFTP, 4, std::string(32, 's'));   // 32 characters, no zero
             Put(c.m_SysCfgFTP, 36, "user-fits-15ch\0");   // 14: kept
             // Sixteen bytes with no zero make the password too long as well, so it also loads as
             // empty.
             Put(c.m_SysCfgFTP, 52, std::string(16, 'p'));
             // Thirty-one characters followed by a zero fit, so the directory keeps all 31.
             Put(c.m_SysCfgFTP, 68, std::string(31, 'd') + '\0');
             // The FTP port is a little-endian 16-bit value at offset 100.
             Put16(c.m_SysCfgFTP, 100, 2121);
         },
         [](const S &b) {
             EXPECT_EQ(FtpValuesOf(b).server, "");
             EXPECT_EQ(FtpValuesOf(b).user, "user-fits-15ch");
             EXPECT_EQ(FtpValuesOf(b).password, "");
             EXPECT_EQ(FtpValuesOf(b).directory, std::string(31, 'd'));
             EXPECT_EQ(FtpValuesOf(b).port, 2121);
         }},

        // Alarm duration index by family; pictures index.
        {"duration B 1800", Device(ModelFamily::B, "1010"),
         [](SysCfgCopies &c) { Put16(c.m_SysCfgALARM, 6, 1800); }, [](const S &b) { EXPECT_EQ(AlarmValuesOf(b).durationIndex, 4); }},
        {"duration C AUTO", Device(ModelFamily::C, "1010"),
         [](SysCfgCopies &c) { Put16(c.m_SysCfgALARM, 6, 0xFFFF); }, [](const S &b) { EXPECT_EQ(AlarmValuesOf(b).durationIndex, 5); }},
        {"duration D other", Device(ModelFamily::D, "1010"),
         [](SysCfgCopies &c) { Put16(c.m_SysCfgALARM, 6, 7); }, [](const S &b) { EXPECT_EQ(AlarmValuesOf(b).durationIndex, 0); }},
        {"duration A 40, pictures 5", Device(ModelFamily::A, "1060"),
         [](SysCfgCopies &c) {
             // On family A a stored 40 shows as index 3; AlarmDurationOfIndex(A, 3) gives 40 back
             // in the mapping test.
             Put16(c.m_SysCfgALARM, 6, 40);
             // The pictures byte at ALARM offset 2: a stored 5 shows as index 4, and in the next
             // row a stored 0 shows as 0, not as -1.
             c.m_SysCfgALARM[2] = 5;
         },
         [](const S &b) {
             EXPECT_EQ(AlarmValuesOf(b).durationIndex, 3);
             EXPECT_EQ(AlarmValuesOf(b).picturesIndex, 4);
         }},
        {"duration A 15 is no choice, pictures 0", Device(ModelFamily::A, "1060"),
         [](SysCfgCopies &c) {
             // Fifteen is not among family A's durations, so the index falls back to 0.
             Put16(c.m_SysCfgALARM, 6, 15);
             c.m_SysCfgALARM[2] = 0;
         },
         [](const S &b) {
             EXPECT_EQ(AlarmValuesOf(b).durationIndex, 0);
             EXPECT_EQ(AlarmValuesOf(b).picturesIndex, 0);
         }},

        // Peripheral model and baud indices.
        {"peripheral indices", Device(ModelFamily::B, "1010"),
         [](SysCfgCopies &c) {
             // The two model codes sit at PERI offsets 2 and 3; 25, the last code of the list,
             // shows as index 10, and a code the list lacks shows as 0.
             c.m_SysCfgPERI[2] = 25; // last code of the list
             c.m_SysCfgPERI[3] = 12; // not in the list
             // Baud rates are 32-bit little-endian at PERI offsets 4 and 8; 115200 shows as index
             // 6, and 1200, which the list does not offer, as 0.
             Put32(c.m_SysCfgPERI, 4, 115200);
             Put32(c.m_SysCfgPERI, 8, 1200); // not offered
             // The two IDs at PERI offsets 12 and 13 are shown as the stored bytes.
             c.m_SysCfgPERI[12] = 31;
             c.m_SysCfgPERI[13] = 200;
         },
         [](const S &b) {
             EXPECT_EQ(PeripheralValuesOf(b).model1, 10);
             EXPECT_EQ(PeripheralValuesOf(b).model2, 0);
             EXPECT_EQ(PeripheralValuesOf(b).baud1, 6);
             EXPECT_EQ(PeripheralValuesOf(b).baud2, 0);
             EXPECT_EQ(PeripheralValuesOf(b).id1, 31);
             EXPECT_EQ(PeripheralValuesOf(b).id2, 200);
         }},

        // Title and channel names.
        {"title A cut to 8", Device(ModelFamily::A, "1060"),
         [](SysCfgCopies &c) { Put(c.m_SysCfgSYSTEM, 20, "WAREHOUSE-NORTH\0"); },
         [](const S &b) {
             // Family A cuts the title to 8 characters in both values, so "WAREHOUSE-NORTH"
             // becomes "WAREHOUS".
             EXPECT_EQ(GeneralValuesOf(b).deviceTitle, "WAREHOUS");
             EXPECT_EQ(GeneralValuesOf(b).titleShown, "WAREHOUS");
         }},
        {"title and names B 1010", Device(ModelFamily::B, "1010"),
         [](SysCfgCopies &c) {
             // All 16 title bytes with no zero: on B "1010" the compared title keeps the 16 while
             // the shown title still has only the first 8.
             Put(c.m_SysCfgSYSTEM, 20, "0123456789ABCDEF"); // all 16, no zero
             // Two 8-byte channel names at RS485 offsets 44 and 52; each loads only its first 3
             // characters, "GAT" and "YAR".
             Put(c.m_SysCfgRS485, 44, "GATE\0\0\0\0YARDS\0\0\0");
         },
         [](const S &b) {
             EXPECT_EQ(GeneralValuesOf(b).deviceTitle, "0123456789ABCDEF");
             EXPECT_EQ(GeneralValuesOf(b).titleShown, "01234567");
             EXPECT_EQ(GeneralValuesOf(b).channelName1, "GAT");
             EXPECT_EQ(GeneralValuesOf(b).channelName2, "YAR");
         }},
        {"title and names B 1009", Device(ModelFamily::B, "1009"),
         [](SysCfgCopies &c) {
             // On "1009" the compared title and the channel names load empty, while the shown
             // title still reads the stored "LOBBY".
             Put(c.m_SysCfgSYSTEM, 20, "LOBBY\0");
             Put(c.m_SysCfgRS485, 44, "GATE\0");
         },
         [](const S &b) {
             EXPECT_EQ(GeneralValuesOf(b).deviceTitle, ""); // compared: none
             EXPECT_EQ(GeneralValuesOf(b).titleShown, "LOBBY");
             EXPECT_EQ(GeneralValuesOf(b).channelName1, "");
         }},

        // Numbers and texts taken as stored.
        {"network, dns, sntp, timer", Device(ModelFamily::A, "1051"),
         [](SysCfgCopies &c) {
             // The address bytes are read with the first byte highest, so C0 A8 01 14 loads as
             // 0xC0A80114; mask and gateway follow at offsets 8 and 12 the same way.
             Put(c.m_SysCfgIP, 4, "\xC0\xA8\x01\x14");
             Put(c.m_SysCfgIP, 8, "\xFF\xFF\xFF\x00");
             Put(c.m_SysCfgIP, 12, "\xC0\xA8\x01\x01");
             // The web port is 16-bit little-endian at IP offset 16; the IP type at 22 and the
             // bit-rate index at 23 are single bytes taken as stored.
             Put16(c.m_SysCfgIP, 16, 10080);
             c.m_SysCfgIP[22] = 5;
             c.m_SysCfgIP[23] = 7;
             // Both PPPOE layouts hold a user; family A "1051" reads the older one at PPPOEOld
             // offset 36, while "1052" keeps the user at PPPOE offset 4, as the PPPOE sender test
             // shows.
             Put(c.m_SysCfgPPPOEOld, 36, "olduser\0");
             Put(c.m_SysCfgPPPOE, 4, "newuser\0");
             // The DNS auto flag is the byte at DNS offset 3, and the server at offset 4 is read
             // highest byte first like the IP addresses.
             c.m_SysCfgDNS[3] = 1;
             Put(c.m_SysCfgDNS, 4, "\x08\x08\x04\x04");
             // The zone index is the byte at SNTP offset 5 and the time source the byte at offset
             // 6.
             c.m_SysCfgSNTP[5] = 74;
             c.m_SysCfgSNTP[6] = 1;
             // DVRREC offset 87 holds slot 0's day; each time is a little-endian word with the
             // hour in its high byte and the minute in its low one, so 0x081E is 08 and 0x1E.
             c.m_SysCfgDVRREC[87] = 8;
             Put16(c.m_SysCfgDVRREC, 94, 0x081E);
             // End words are 2 bytes apart per slot, so slot 6's end sits at 108 + 12 and slot 0's
             // at 108.
             Put16(c.m_SysCfgDVRREC, 108 + 12, 0x112D);
         },
         [](const S &b) {
             EXPECT_EQ(NetworkValuesOf(b).ipAddress, 0xC0A80114u);
             EXPECT_EQ(NetworkValuesOf(b).netMask, 0xFFFFFF00u);
             EXPECT_EQ(NetworkValuesOf(b).gateway, 0xC0A80101u);
             EXPECT_EQ(NetworkValuesOf(b).webPort, 10080);
             EXPECT_EQ(NetworkValuesOf(b).ipType, 5);
             EXPECT_EQ(NetworkValuesOf(b).bitRateIndex, 7);
             EXPECT_EQ(NetworkValuesOf(b).pppoeUser, "olduser"); // "1051": the older layout
             EXPECT_EQ(DdnsValuesOf(b).dnsAuto, 1);
             EXPECT_EQ(DdnsValuesOf(b).dnsServer, 0x08080404u);
             EXPECT_EQ(SntpValuesOf(b).zoneIndex, 74);
             EXPECT_EQ(SntpValuesOf(b).timeSource, 1);
             EXPECT_EQ(SntpValuesOf(b).autoTimeServer, 1);
             EXPECT_EQ(TimerRecordValuesOf(b)[0].day, 8);
             EXPECT_EQ(TimerRecordValuesOf(b)[0].startHour, 0x08);
             EXPECT_EQ(TimerRecordValuesOf(b)[0].startMinute, 0x1E);
             EXPECT_EQ(TimerRecordValuesOf(b)[6].endHour, 0x11);
             EXPECT_EQ(TimerRecordValuesOf(b)[6].endMinute, 0x2D);
         }},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        // Each row starts from a fresh SysCfgCopies, so no bytes carry over from an earlier row.
        SysCfgCopies images;
        row.images(images);
        // The images go in by reference; the next test shows that the load also writes zeros into
        // the image.
        row.check(LoadFromSystemConfig(images, row.device));
    }
}

TEST(LoadFromSystemConfig, MailFieldsEndWithAZeroInTheImage)
{
    // An SMTP section with no zero anywhere shows how far each mail text is read and what the
    // loader writes back.
    SysCfgCopies images;
    images.m_SysCfgSMTP.fill('m');
    // A copy taken before the load, so every byte the load changes can be found.
    SysCfgCopies before = images;
    const SheetBaseline b = LoadFromSystemConfig(images, Device(ModelFamily::B, "1010"));
    // The mail server loads as 63 characters and the login user as 31: the byte that ends each
    // field is zeroed, so its text stops there.
    EXPECT_EQ(b.smtp.mailServer, std::string(63, 'm'));
    EXPECT_EQ(b.smtp.loginUser, std::string(31, 'm'));
    // The loader zeroes the last byte of four fields in the image itself; zeroing the same bytes
    // in before lets the whole-array compare that follows prove that no other byte changed.
    for (const size_t last : {71u, 87u, 407u, 439u}) {
        EXPECT_EQ(images.m_SysCfgSMTP[last], 0) << last;
        before.m_SysCfgSMTP[last] = 0;
    }
    EXPECT_EQ(images.m_SysCfgSMTP, before.m_SysCfgSMTP); // nothing else
    EXPECT_EQ(DdnsValuesOf(b).ddnsUser, std::string(16, 'm'));     // other texts read to the field's end
}

TEST(SntpZoneTable, RowsMatchTheirTexts)
{
    // Seventy-five rows, ids 8448 to 8522.
    ASSERT_EQ(SntpZoneTable.size(), 75u);
    // Each row's text id is 8448 plus its index, its two zero bytes are 0, and its hours and
    // minutes must equal the offset in its own text.
    for (int i = 0; i < kSntpZoneCount; ++i) {
        SCOPED_TRACE(i);
        const SntpZone &z = SntpZoneTable[static_cast<size_t>(i)];
        EXPECT_EQ(z.stringId, 8448u + static_cast<uint32_t>(i));
        EXPECT_EQ(z.zero[0], 0);
        EXPECT_EQ(z.zero[1], 0);
        // "(GMT+hh:mm) ..." or "(GMT) ...".
        const std::string_view text = LoadText(static_cast<int>(z.stringId));
        ASSERT_FALSE(text.empty());
        int hours = 0, minutes = 0;
        // "(GMT)" has no offset; otherwise characters 5 and 6 are the hours and 8 and 9 the
        // minutes, so "(GMT-05:00)" gives 5 and 0 before the sign.
        if (text.substr(0, 5) != "(GMT)") {
            hours = std::stoi(std::string(text.substr(5, 2)));
            minutes = std::stoi(std::string(text.substr(8, 2)));
            // The sign at position 4 goes to both parts, so -03:30 is -3 hours and -30 minutes,
            // not -3 and +30.
            if (text[4] == '-')
                hours = -hours, minutes = -minutes;
        }
        EXPECT_EQ(z.hours, hours);
        EXPECT_EQ(z.minutes, minutes);
    }
    EXPECT_EQ(LoadText(8460), "(GMT-05:00) Bogota, Lima, Qutio");
    EXPECT_EQ(LoadText(8519), "(GMT+11:00) Magadan, Solomon Is,, New Caledonia");
    EXPECT_EQ(LoadText(8522), "(GMT+13:00) Nuku'alofa");
    // Id 8523, one past the last zone's 8448 + 74, is another text, so the table ends exactly
    // where the zone texts end.
    EXPECT_EQ(LoadText(8523), "Brightness");
}

TEST(WriteSntpZone, RowsInsideTheTableOnly)
{
    std::array<uint8_t, kSysCfgSNTPBytes> sntp{};
    // Filling with 0x77 shows which bytes a write touches.
    sntp.fill(0x77);
    const auto before = sntp;
    // Rows run from 0 to 74, so -1 and 75 return false and leave every byte as it was.
    EXPECT_FALSE(WriteSntpZone(sntp, -1));
    EXPECT_FALSE(WriteSntpZone(sntp, 75));
    EXPECT_EQ(sntp, before);
    // Row 18 puts its hours and minutes as signed bytes, -3 as 0xFD at offset 2 and -30 as 0xE2 at
    // 3, and its index at 5; bytes 4 and 6 keep 0x77.
    ASSERT_TRUE(WriteSntpZone(sntp, 18)); // (GMT-03:30) Newfoundland
    EXPECT_EQ(sntp[2], 0xFD);
    EXPECT_EQ(sntp[3], 0xE2);
    EXPECT_EQ(sntp[5], 18);
    EXPECT_EQ(sntp[4], 0x77);
    EXPECT_EQ(sntp[6], 0x77);
}

TEST(ValueMappings, DurationsBaudsProviders)
{
    // Index 5 on family B is the AUTO value 0xFFFF, the value the load maps back to index 5.
    EXPECT_EQ(AlarmDurationOfIndex(ModelFamily::B, 5), 0xFFFF);
    EXPECT_EQ(AlarmDurationOfIndex(ModelFamily::C, 9), 3);
    // On family A index 0 and index 4 both give 5, so two indices store one duration, while index
    // 3 gives 40.
    EXPECT_EQ(AlarmDurationOfIndex(ModelFamily::A, 0), 5);
    EXPECT_EQ(AlarmDurationOfIndex(ModelFamily::A, 3), 40);
    EXPECT_EQ(AlarmDurationOfIndex(ModelFamily::A, 4), 5);
    // Index 3 gives 19200 and index 7 gives 2400; index 6 gives the 115200 the peripheral sender
    // writes.
    EXPECT_EQ(BaudOfIndex(3), 19200u);
    EXPECT_EQ(BaudOfIndex(7), 2400u);
    // The mask renames providers: index 1 is "dyndns" with mask 0 but another name when bit 128 is
    // set, and with 512 and 128 both set index 2 gives the name the edition-512 load row reads.
    EXPECT_EQ(ProviderTextOf(1, 0), "dyndns");
    EXPECT_EQ(ProviderTextOf(1, 128), "hexbarrow");
    EXPECT_EQ(ProviderTextOf(2, 512 | 128), "tolvenmark");
}

TEST(WriteMailSender, SplitByFamilyAndFirmware)
{
    const std::string sender = "alarms.frontdoor@ex.org"; // 23 characters
    {
        SysCfgCopies images;
        // SNTP is filled with 's' so that the bytes the continuation write clears show up.
        images.m_SysCfgSNTP.fill('s');
        // The marks tell which sections were written: family A "1027" writes SMTP and SNTP but not
        // SYSTEM.
        const auto marks = WriteMailSender(images, SysCfgRulesOf(ModelFamily::A, "1027"), sender);
        EXPECT_TRUE(marks.smtp && marks.sntp && !marks.system);
        // The 15 characters are followed by a zero in the field's 16th byte.
        EXPECT_EQ(At(images.m_SysCfgSMTP, 72, 16), std::string("alarms.frontdoo\0", 16));
        // The continuation is zero-padded over the whole 28 bytes from SNTP offset 8, and the 8
        // bytes before it keep 's'.
        EXPECT_EQ(At(images.m_SysCfgSNTP, 8, 28), "r@ex.org" + std::string(20, '\0'));
        EXPECT_EQ(At(images.m_SysCfgSNTP, 0, 8), std::string(8, 's'));
    }
    {
        SysCfgCopies images;
        images.m_SysCfgSYSTEM.fill('y');
        // Family B "1003" writes its continuation to SYSTEM offset 4, zero-padded to 32 bytes, and
        // marks SYSTEM instead of SNTP.
        const auto marks = WriteMailSender(images, SysCfgRulesOf(ModelFamily::B, "1003"), sender);
        EXPECT_TRUE(marks.smtp && !marks.sntp && marks.system);
        EXPECT_EQ(At(images.m_SysCfgSYSTEM, 4, 32), "r@ex.org" + std::string(24, '\0')); // the title is gone too
        EXPECT_EQ(At(images.m_SysCfgSYSTEM, 0, 4), "yyyy");
    }
    {
        // Exactly 15 characters: no terminator at SMTP +72, the continuation cleared.
        SysCfgCopies images;
        images.m_SysCfgSNTP.fill('s');
        // Family A "1060" also has the SNTP continuation, so a sender of exactly 15 clears those
        // 28 bytes.
        WriteMailSender(images, SysCfgRulesOf(ModelFamily::A, "1060"), "a@example.commm");
        EXPECT_EQ(At(images.m_SysCfgSMTP, 72, 16), std::string("a@example.commm\0", 16));
        EXPECT_EQ(At(images.m_SysCfgSNTP, 8, 28), std::string(28, '\0'));
    }
    {
        SysCfgCopies images;
        images.m_SysCfgSNTP.fill('s');
        // "1026" has no continuation: only SMTP is marked, the short sender is zero-padded to 16
        // bytes, and SNTP keeps its 's' bytes.
        const auto marks = WriteMailSender(images, SysCfgRulesOf(ModelFamily::A, "1026"), "a@b.c");
        EXPECT_TRUE(marks.smtp && !marks.sntp && !marks.system);
        EXPECT_EQ(At(images.m_SysCfgSMTP, 72, 16), std::string("a@b.c") + std::string(11, '\0'));
        EXPECT_EQ(images.m_SysCfgSNTP[8], 's');
    }
}

namespace {

struct NetworkFixture {
    SysCfgCopies images;
    SysCfgRules rules;
    SheetBaseline baseline;
    NetworkPageValues page;

    NetworkFixture(ModelFamily family, const char *firmware)
    {
        Put(images.m_SysCfgIP, 4, "\xC0\xA8\x01\x14");
        Put(images.m_SysCfgIP, 8, "\xFF\xFF\xFF\x00");
        Put(images.m_SysCfgIP, 12, "\xC0\xA8\x01\x01");
        Put16(images.m_SysCfgIP, 16, 80);
        images.m_SysCfgIP[23] = 7;
        // The old layout is filled with 'o' and the new one with 'n', so every byte a PPPOE write
        // changes shows up as another letter.
        Put(images.m_SysCfgPPPOEOld, 0, std::string(68, 'o'));
        Put(images.m_SysCfgPPPOE, 0, std::string(68, 'n'));
        const SysCfgDevice device{family, firmware, 0};
        // The rules come from the same device the loader sees, so writers and loader follow one
        // firmware.
        rules = device.Rules();
        baseline = LoadFromSystemConfig(images, device);
        page = NetworkValuesOf(baseline);
    }
};

} // namespace

TEST(NetworkSender, NothingChangedWritesNothing)
{
    NetworkFixture f(ModelFamily::B, "1010");
    const SysCfgCopies before = f.images;
    // An unchanged page writes no PPPOE and plans no IP send, with result 0 and the IP bytes
    // unchanged.
    EXPECT_FALSE(WriteNetworkPppoe(f.page, f.baseline, f.images, f.rules));
    const NetworkIpPlan plan = PlanNetworkIp(f.page, f.baseline, f.images, f.rules);
    EXPECT_FALSE(plan.sendIp);
    EXPECT_EQ(plan.result, 0);
    EXPECT_EQ(f.images.m_SysCfgIP, before.m_SysCfgIP);

    // Family A "3000": IP goes out on every apply, but changes no byte by itself.
    NetworkFixture a(ModelFamily::A, "3000");
    const auto ipBefore = a.images.m_SysCfgIP;
    // On family A "3000" the plan sends IP even when nothing changed, yet its result is 0 and
    // nothing is pending.
    const NetworkIpPlan always = PlanNetworkIp(a.page, a.baseline, a.images, a.rules);
    EXPECT_TRUE(always.sendIp);
    EXPECT_EQ(always.result, 0);
    EXPECT_FALSE(always.pendingAddress || always.pendingPort);
    EXPECT_EQ(a.images.m_SysCfgIP, ipBefore);
}

TEST(NetworkSender, PppoeIntoTheLayoutInUse)
{
    NetworkFixture old(ModelFamily::A, "1051");
    // Twenty characters typed; "1051" writes the user to the old layout at offset 36, cut to its
    // 16 bytes.
    old.page.pppoeUser = std::string(20, 'u'); // the page cuts; the field does too
    ASSERT_TRUE(WriteNetworkPppoe(old.page, old.baseline, old.images, old.rules));
    EXPECT_EQ(At(old.images.m_SysCfgPPPOEOld, 36, 16), std::string(16, 'u'));
    // The old password at offset 52 keeps its 'o' bytes, and the new layout is not touched.
    EXPECT_EQ(At(old.images.m_SysCfgPPPOEOld, 52, 16), std::string(16, 'o')); // password untouched
    EXPECT_EQ(old.images.m_SysCfgPPPOE[4], 'n');

    NetworkFixture cur(ModelFamily::A, "1052");
    // On "1052" the password goes to the new layout at offset 36, zero-padded to 32 bytes; the
    // user at offset 4 keeps 'n'.
    cur.page.pppoePassword = "secret";
    ASSERT_TRUE(WriteNetworkPppoe(cur.page, cur.baseline, cur.images, cur.rules));
    EXPECT_EQ(At(cur.images.m_SysCfgPPPOE, 36, 32), "secret" + std::string(26, '\0'));
    EXPECT_EQ(At(cur.images.m_SysCfgPPPOE, 4, 32), std::string(32, 'n'));
    // A password-only change sends no IP section.
    EXPECT_FALSE(PlanNetworkIp(cur.page, cur.baseline, cur.images, cur.rules).sendIp);
}

TEST(NetworkSender, AddressPortTypeAndBitRate)
{
    {
        NetworkFixture f(ModelFamily::B, "1010");
        // A new port is sent with result 1 and left pending so the caller can follow it; it lands
        // little-endian as 0x90, 0x1F.
        f.page.webPort = 8080;
        const NetworkIpPlan plan = PlanNetworkIp(f.page, f.baseline, f.images, f.rules);
        EXPECT_TRUE(plan.sendIp);
        EXPECT_EQ(plan.result, 1);
        EXPECT_EQ(plan.pendingPort, std::optional<uint16_t>(8080));
        EXPECT_FALSE(plan.pendingAddress);
        EXPECT_EQ(f.images.m_SysCfgIP[16], 0x90);
        EXPECT_EQ(f.images.m_SysCfgIP[17], 0x1F);
    }
    {
        NetworkFixture f(ModelFamily::C, "1010");
        f.page.ipAddress = 0x0A000005;
        // A port outside the range empties the whole plan, so the changed address is not sent
        // either.
        f.page.webPort = 70000; // outside 1..65535: nothing is sent, nothing pending
        const NetworkIpPlan plan = PlanNetworkIp(f.page, f.baseline, f.images, f.rules);
        EXPECT_FALSE(plan.sendIp);
        EXPECT_EQ(plan.result, 0);
        EXPECT_FALSE(plan.pendingAddress || plan.pendingPort);
    }
    {
        NetworkFixture f(ModelFamily::B, "1010");
        f.page.ipAddress = 0x0A000005;
        f.page.gateway = 0x0A000001;
        f.page.netMask = 0xFF000000;
        // A changed address is pending as dotted text, and the image gets address, mask and
        // gateway highest byte first at IP offsets 4, 8 and 12.
        const NetworkIpPlan plan = PlanNetworkIp(f.page, f.baseline, f.images, f.rules);
        EXPECT_EQ(plan.pendingAddress, std::optional<std::string>("10.0.0.5"));
        EXPECT_EQ(At(f.images.m_SysCfgIP, 4, 12), std::string("\x0A\0\0\x05\xFF\0\0\0\x0A\0\0\x01", 12));
    }
    {
        // To DHCP with an empty DDNS domain: sent, but the address is not followed.
        NetworkFixture f(ModelFamily::B, "1010");
        f.page.ipType = 2;
        const NetworkIpPlan plan = PlanNetworkIp(f.page, f.baseline, f.images, f.rules);
        EXPECT_TRUE(plan.sendIp);
        EXPECT_EQ(plan.result, 1);
        EXPECT_FALSE(plan.pendingAddress);
        // The new type byte is written at IP offset 22.
        EXPECT_EQ(f.images.m_SysCfgIP[22], 2);
    }
    {
        NetworkFixture f(ModelFamily::B, "1010");
        // A DDNS domain at SMTP offset 328: switching to type 1 makes that domain the pending
        // address.
        Put(f.images.m_SysCfgSMTP, 328, "cam.example.net\0");
        f.page.ipType = 1;
        EXPECT_EQ(PlanNetworkIp(f.page, f.baseline, f.images, f.rules).pendingAddress,
                  std::optional<std::string>("cam.example.net"));
        f.baseline.ip.ipType = 1;
        f.page.ipType = 0; // back to static: the image's address is followed
        EXPECT_EQ(PlanNetworkIp(f.page, f.baseline, f.images, f.rules).pendingAddress,
                  std::optional<std::string>("192.168.1.20"));
    }
    {
        // Family A "3000": a stored bit rate of 7 shown as 4 stores 4.
        NetworkFixture f(ModelFamily::A, "3000");
        f.page.bitRateIndex = 4;
        const NetworkIpPlan plan = PlanNetworkIp(f.page, f.baseline, f.images, f.rules);
        EXPECT_TRUE(plan.sendIp);
        // A bit-rate-only change is sent with result 0, unlike the port change.
        EXPECT_EQ(plan.result, 0);
        EXPECT_EQ(f.images.m_SysCfgIP[23], 4);
        // Below "3000" the bit rate is never written.
        NetworkFixture g(ModelFamily::A, "2999");
        g.page.bitRateIndex = 4;
        EXPECT_FALSE(PlanNetworkIp(g.page, g.baseline, g.images, g.rules).sendIp);
        EXPECT_EQ(g.images.m_SysCfgIP[23], 7);
    }
}

// Static IP gives the device the typed addresses the page sends as its own: a
// server IP or mask it cannot be reached at is refused, and a gateway that is
// not a whole address (blank or 0.0.0.0: no gateway). Only what differs from
// the stored values is sent, or all of them when the type becomes Static IP;
// a stored address that is not sent is not checked. A typed text that is not
// an address (a blank gateway aside) is refused wherever it stands, whatever
// the IP type. Family D, which has no Network sender, refuses nothing.
TEST(NetworkSender, AddressRefusal)
{
    // A refusal is a text id, and 0 means the texts are accepted.
    const int ip = kTextInvalidIpAddress;
    const int mask = kTextInvalidNetMask;
    const int gw = kTextInvalidGateway;
    // Set holds the static address, gateway and mask; Zeros and DhcpZeros leave the addresses as
    // NetworkPageValues is built, with the IP type 0 or 2.
    enum class Stored { Set, Zeros, DhcpZeros };
    struct Case {
        const char *name;
        ModelFamily family;
        uint8_t ipType;
        const char *serverIp;
        const char *gateway;
        const char *netMask;
        Stored stored; // Set: static 192.168.1.20, gateway .1, mask 255.255.255.0
        int refusal;
    } cases[] = {
        {"unchanged", ModelFamily::B, 0, "192.168.1.20", "192.168.1.1", "255.255.255.0", Stored::Set, 0},
        {"all changed", ModelFamily::B, 0, "10.0.0.7", "10.0.0.1", "255.0.0.0", Stored::Set, 0},
        {"blank server IP", ModelFamily::B, 0, "", "192.168.1.1", "255.255.255.0", Stored::Set, ip},
        {"incomplete server IP", ModelFamily::A, 0, "192.168.1", "192.168.1.1", "255.255.255.0", Stored::Set,
         ip},
        {"server IP 0.0.0.0", ModelFamily::C, 0, "0.0.0.0", "192.168.1.1", "255.255.255.0", Stored::Set, ip},
        {"net mask 0.0.0.0", ModelFamily::B, 0, "192.168.1.20", "192.168.1.1", "0.0.0.0", Stored::Set, mask},
        {"blank net mask", ModelFamily::B, 0, "192.168.1.20", "192.168.1.1", "", Stored::Set, mask},
        {"both: the server IP first", ModelFamily::B, 0, "0.0.0.0", "192.168.1.1", "0.0.0.0", Stored::Set,
         ip},
        {"blank gateway: none", ModelFamily::B, 0, "192.168.1.20", "", "255.255.255.0", Stored::Set, 0},
        {"gateway 0.0.0.0: none", ModelFamily::A, 0, "192.168.1.20", "0.0.0.0", "255.255.255.0", Stored::Set,
         0},
        {"gateway cut short", ModelFamily::B, 0, "192.168.1.20", "192.168.1", "255.255.255.0", Stored::Set,
         gw},
        {"gateway part above 255", ModelFamily::C, 0, "192.168.1.20", "192.168.1.300", "255.255.255.0",
         Stored::Set, gw},
        {"gateway before the mask", ModelFamily::B, 0, "192.168.1.20", "192.168..1", "", Stored::Set, gw},
        {"stored 0.0.0.0 left as it is", ModelFamily::B, 0, "0.0.0.0", "0.0.0.0", "0.0.0.0", Stored::Zeros,
         0},
        {"stored 0.0.0.0, a blank server IP is no address though it reads as it", ModelFamily::A, 0, "", "", "",
         Stored::Zeros, ip},
        {"stored 0.0.0.0, a blank gateway: none", ModelFamily::A, 0, "0.0.0.0", "", "0.0.0.0", Stored::Zeros, 0},
        // Not an address, though it reads as the stored one and so would not
        // be sent: refused, or the user's edit would vanish without a word.
        {"server IP with a part above 255 reading as the stored 0.0.0.0", ModelFamily::B, 0, "0.0.0.256",
         "0.0.0.0", "0.0.0.0", Stored::Zeros, ip},
        {"gateway with a part above 255 reading as the stored 0.0.0.0", ModelFamily::C, 0, "0.0.0.0", "0.0.300.0",
         "0.0.0.0", Stored::Zeros, gw},
        {"net mask cut short reading as the stored one", ModelFamily::B, 0, "192.168.1.20", "192.168.1.1",
         "255.255.255", Stored::Set, mask},
        {"blank net mask reading as the stored 0.0.0.0", ModelFamily::A, 0, "0.0.0.0", "0.0.0.0", "",
         Stored::Zeros, mask},
        {"stored mask 0.0.0.0 not sent with a new address", ModelFamily::B, 0, "10.0.0.7", "0.0.0.0",
         "0.0.0.0", Stored::Zeros, 0},
        {"stored address 0.0.0.0 not sent with a new mask", ModelFamily::B, 0, "0.0.0.0", "0.0.0.0",
         "255.255.0.0", Stored::Zeros, 0},
        {"from DHCP to Static IP: the stored 0.0.0.0 becomes the device's own", ModelFamily::B, 0, "0.0.0.0",
         "0.0.0.0", "255.255.255.0", Stored::DhcpZeros, ip},
        {"from DHCP to Static IP: the stored mask too", ModelFamily::C, 0, "10.0.0.7", "0.0.0.0", "0.0.0.0",
         Stored::DhcpZeros, mask},
        {"from DHCP to Static IP with a usable address and mask", ModelFamily::B, 0, "10.0.0.7", "0.0.0.0",
         "255.0.0.0", Stored::DhcpZeros, 0},
        // PPPOE and DHCP: the group greys out, but a changed address is still
        // written and sent; a text that is not an address would go out as
        // another one ("1.2.3" as 1.2.3.0), so it is refused as under Static IP.
        {"DHCP: gateway cut short", ModelFamily::A, 2, "192.168.1.20", "1.2.3", "255.255.255.0", Stored::Set,
         gw},
        {"DHCP: server IP with a part above 255", ModelFamily::B, 2, "1.2.3.300", "192.168.1.1",
         "255.255.255.0", Stored::Set, ip},
        {"DHCP: blank net mask", ModelFamily::C, 2, "192.168.1.20", "192.168.1.1", "", Stored::Set, mask},
        {"DHCP stored: a blank server IP reading as the stored 0.0.0.0", ModelFamily::B, 2, "", "0.0.0.0",
         "0.0.0.0", Stored::DhcpZeros, ip},
        {"PPPOE: server IP cut short", ModelFamily::A, 1, "192.168.1", "192.168.1.1", "255.255.255.0",
         Stored::Set, ip},
        {"PPPOE: gateway with an empty part", ModelFamily::B, 1, "192.168.1.20", "192.168..1",
         "255.255.255.0", Stored::Set, gw},
        {"PPPOE: net mask with a part above 255", ModelFamily::C, 1, "192.168.1.20", "192.168.1.1",
         "255.255.255.256", Stored::Set, mask},
        {"a stored type shown as PPPOE: blank server IP", ModelFamily::C, 5, "", "", "", Stored::Set, ip},
        // The group left as it was shown is no text to refuse; 0.0.0.0 is
        // refused only where Static IP makes it the device's own.
        {"DHCP chosen, the group as shown", ModelFamily::B, 2, "192.168.1.20", "192.168.1.1", "255.255.255.0",
         Stored::Set, 0},
        {"PPPOE chosen, the group as shown", ModelFamily::A, 1, "192.168.1.20", "192.168.1.1",
         "255.255.255.0", Stored::Set, 0},
        {"DHCP stored with 0.0.0.0 shown as it is", ModelFamily::C, 2, "0.0.0.0", "0.0.0.0", "0.0.0.0",
         Stored::DhcpZeros, 0},
        {"DHCP chosen with a server IP and mask 0.0.0.0", ModelFamily::B, 2, "0.0.0.0", "", "0.0.0.0",
         Stored::Set, 0},
        {"family D", ModelFamily::D, 0, "", "1.2", "", Stored::Set, 0},
        {"family D on DHCP", ModelFamily::D, 2, "", "1.2", "", Stored::Set, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        NetworkPageValues stored;
        if (c.stored == Stored::Set) {
            stored.ipAddress = 0xC0A80114;
            stored.gateway = 0xC0A80101;
            stored.netMask = 0xFFFFFF00;
        }
        stored.ipType = c.stored == Stored::DhcpZeros ? 2 : 0;
        const NetworkAddressTexts typed{c.serverIp, c.gateway, c.netMask};
        // Where two texts fail, the order shows in the cases: the server IP is refused before the
        // mask, and the gateway before the mask.
        EXPECT_EQ(NetworkAddressRefusal(c.family, c.ipType, typed, stored), c.refusal);
    }
    // The three ids load these texts, which the caller shows on a refusal.
    EXPECT_EQ(LoadText(ip), "You should type a valid IP address");
    EXPECT_EQ(LoadText(mask), "You should type a valid net mask");
    EXPECT_EQ(LoadText(gw), "You should type a valid gateway");
}

// The DDNS page's DNS server goes out as it reads: a text that is not a whole
// address would go out as another one, so it is refused; blank is 0.0.0.0.
TEST(PageSenders, DnsAddressRefusal)
{
    const struct {
        const char *typed;
        int refusal;
    } cases[] = {
        {"", 0},
        {"8.8.8.8", 0},
        {"0.0.0.0", 0},
        {"1.2.3", kTextInvalidDns},
        {"1.2.3.300", kTextInvalidDns},
        {"1..3.4", kTextInvalidDns},
        {"1.2.3.", kTextInvalidDns},
        {"...", kTextInvalidDns},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(DnsAddressRefusal(c.typed), c.refusal);
    }
    EXPECT_EQ(LoadText(kTextInvalidDns), "You should type a valid DNS address");
}

TEST(PageSenders, AlarmFtpSntpWriteOnlyWhatChanged)
{
    SysCfgCopies images;
    // ALARM is filled with 0x11 so untouched bytes show; the duration 1800 and pictures 3 are then
    // set.
    images.m_SysCfgALARM.fill(0x11);
    Put16(images.m_SysCfgALARM, 6, 1800);
    images.m_SysCfgALARM[2] = 3;
    images.m_SysCfgFTP.fill(0);
    Put(images.m_SysCfgFTP, 4, "ftp.example.net");
    Put16(images.m_SysCfgFTP, 100, 21);
    Put(images.m_SysCfgSNTP, 8, "pool.example.org");
    images.m_SysCfgSNTP[5] = 25;
    const SheetBaseline b = LoadFromSystemConfig(images, Device(ModelFamily::B, "1010"));
    const SysCfgCopies before = images;

    // Nothing changed: nothing written, nothing to send.
    AlarmPageValues alarm = AlarmValuesOf(b);
    FtpPageValues ftp = FtpValuesOf(b);
    SntpPageValues sntp = SntpValuesOf(b);
    // Each writer compares the page values with the baseline and returns true only when it wrote;
    // unchanged values leave all three sections byte for byte.
    EXPECT_FALSE(WriteAlarmChanges(alarm, b, images, ModelFamily::B));
    EXPECT_FALSE(WriteFtpChanges(ftp, b, images));
    EXPECT_FALSE(WriteSntpChanges(sntp, b, images));
    EXPECT_EQ(images.m_SysCfgALARM, before.m_SysCfgALARM);
    EXPECT_EQ(images.m_SysCfgFTP, before.m_SysCfgFTP);
    EXPECT_EQ(images.m_SysCfgSNTP, before.m_SysCfgSNTP);

    // "AUTO" on a video server; pictures index 0 stores 1; a negative duration index writes nothing.
    alarm.durationIndex = 5;
    alarm.picturesIndex = 0;
    // Index 5 writes 0xFFFF at ALARM offset 6, pictures index 0 stores 1 at offset 2, and byte 3
    // keeps 0x11.
    EXPECT_TRUE(WriteAlarmChanges(alarm, b, images, ModelFamily::B));
    EXPECT_EQ(At(images.m_SysCfgALARM, 6, 2), "\xFF\xFF");
    EXPECT_EQ(images.m_SysCfgALARM[2], 1);
    EXPECT_EQ(images.m_SysCfgALARM[3], 0x11);
    // A fresh copy, so the negative index is checked on bytes no earlier write changed.
    SysCfgCopies a = before;
    alarm = AlarmValuesOf(b);
    alarm.durationIndex = -1;
    EXPECT_FALSE(WriteAlarmChanges(alarm, b, a, ModelFamily::B));
    // Family A: index 0 writes 5.
    SysCfgCopies dvr = before;
    alarm.durationIndex = 0;
    // A family A baseline whose duration differs from index 0, so the writer sees a change and
    // stores 5 little-endian.
    SheetBaseline bA = b;
    bA.device.family = ModelFamily::A;
    bA.alarm.duration = 20; // index 2
    EXPECT_TRUE(WriteAlarmChanges(alarm, bA, dvr, ModelFamily::A));
    EXPECT_EQ(At(dvr.m_SysCfgALARM, 6, 2), std::string("\x05\0", 2));

    // FTP: a text too long for its field is not written.
    ftp.server = std::string(32, 's');
    ftp.user = "uploader";
    EXPECT_TRUE(WriteFtpChanges(ftp, b, images));
    EXPECT_EQ(At(images.m_SysCfgFTP, 4, 15), "ftp.example.net");
    EXPECT_EQ(At(images.m_SysCfgFTP, 36, 16), "uploader" + std::string(8, '\0'));

    // SNTP: automatic clears the server; an unknown zone index writes no zone.
    sntp.autoTimeServer = 1;
    sntp.zoneIndex = -1;
    EXPECT_TRUE(WriteSntpChanges(sntp, b, images));
    // The automatic server clears all 28 bytes at SNTP offset 8, and the zone byte keeps 25.
    EXPECT_EQ(At(images.m_SysCfgSNTP, 8, 28), std::string(28, '\0'));
    EXPECT_EQ(images.m_SysCfgSNTP[5], 25);
    // Row 49 is +05:45, so offsets 2 and 3 get 5 and 45 (0x2D), byte 4 keeps its value and offset
    // 5 gets 49 (0x31).
    sntp = {SntpValuesOf(b).timeSource, 49, SntpValuesOf(b).autoTimeServer, "ntp.example.com"}; // (GMT+05:45) Kathmandu
    images = before;
    EXPECT_TRUE(WriteSntpChanges(sntp, b, images));
    EXPECT_EQ(At(images.m_SysCfgSNTP, 8, 16), "ntp.example.com" + std::string(1, '\0'));
    EXPECT_EQ(At(images.m_SysCfgSNTP, 2, 4), std::string("\x05\x2D", 2) + At(before.m_SysCfgSNTP, 4, 1) + "\x31");
}

TEST(PageSenders, DdnsPeripheralGeneralTimerAndTheTimeHandOff)
{
    SysCfgCopies images;
    images.m_SysCfgSMTP.fill(0);
    // "noip" with mask 0 loads as the unknown provider.
    Put(images.m_SysCfgSMTP, 88, "noip\0");
    images.m_SysCfgSMTP[5] = 1;
    Put32(images.m_SysCfgPERI, 4, 9600);
    Put(images.m_SysCfgRS485, 44, "GATE\0\0\0\0YARD\0\0\0\0");
    Put(images.m_SysCfgSYSTEM, 20, "LOBBY\0");
    const SysCfgDevice device = Device(ModelFamily::B, "1010");
    SheetBaseline b = LoadFromSystemConfig(images, device);
    const SysCfgCopies before = images;

    // DDNS: an unknown stored provider is replaced by the page's choice, even unchanged on the page.
    DdnsPageValues ddns = DdnsValuesOf(b);
    ddns.providerIndex = 0;
    // Choosing index 0 writes "custom" zero-padded at SMTP offset 88, marking SMTP but not DNS.
    DdnsMarks dm = WriteDdnsChanges(ddns, b, images, 0);
    EXPECT_FALSE(dm.dns);
    EXPECT_TRUE(dm.smtp);
    EXPECT_EQ(At(images.m_SysCfgSMTP, 88, 16), "custom" + std::string(10, '\0'));
    images = before;
    // With the page's provider left at the unknown value SMTP is not marked; only the new DNS
    // server is written, at DNS offset 4.
    ddns.providerIndex = DdnsValuesOf(b).providerIndex;
    ddns.dnsServer = 0x08080808;
    dm = WriteDdnsChanges(ddns, b, images, 0);
    EXPECT_TRUE(dm.dns);
    EXPECT_FALSE(dm.smtp);
    EXPECT_EQ(At(images.m_SysCfgDNS, 4, 4), "\x08\x08\x08\x08");

    // Peripheral: a model index writes its code and marks the list; a baud index only PERI.
    images = before;
    // listChanged starts true so that the writer's false shows when no model changed.
    bool listChanged = true;
    PeripheralPageValues peri = PeripheralValuesOf(b);
    // Baud index 6 writes 115200 as 32-bit little-endian at PERI offset 8 and leaves the list flag
    // false.
    peri.baud2 = 6;
    EXPECT_TRUE(WritePeripheralChanges(peri, b, images, listChanged));
    EXPECT_FALSE(listChanged);
    EXPECT_EQ(At(images.m_SysCfgPERI, 8, 4), std::string("\x00\xC2\x01\x00", 4));
    // Model index 10 writes code 25 at PERI offset 3 and sets the list flag.
    peri.model2 = 10;
    EXPECT_TRUE(WritePeripheralChanges(peri, b, images, listChanged));
    EXPECT_TRUE(listChanged);
    EXPECT_EQ(images.m_SysCfgPERI[3], 25);

    // General on family B "1010": both names rewritten, a name of 4 characters left out.
    images = before;
    const GeneralMarks gm =
        WriteGeneralChanges({GeneralValuesOf(b).deviceTitle, "NORT", "SO", GeneralValuesOf(b).titleShown}, b, images, device.Rules());
    EXPECT_FALSE(gm.system);
    EXPECT_TRUE(gm.rs485);
    // The first 8-byte name slot is all zeros and the second holds "SO"; the unchanged title
    // leaves SYSTEM unmarked.
    EXPECT_EQ(At(images.m_SysCfgRS485, 44, 16), std::string(8, '\0') + "SO" + std::string(6, '\0'));

    // Timer record: 08:30 to 17:45 in slot 1.
    images = before;
    std::array<TimerSlot, 7> slots{};
    // Value-initialised slots equal this baseline's, so nothing is written.
    EXPECT_FALSE(WriteTimerRecordChanges(slots, b, images));
    // The fields are day, start hour, start minute, end hour and end minute: 08:30 stores as 1E 08
    // at offset 94 and 17:45 as 2D 11 at 108.
    slots[0] = {10, 8, 30, 17, 45};
    EXPECT_TRUE(WriteTimerRecordChanges(slots, b, images));
    EXPECT_EQ(images.m_SysCfgDVRREC[87], 10);
    EXPECT_EQ(At(images.m_SysCfgDVRREC, 94, 2), "\x1E\x08");
    EXPECT_EQ(At(images.m_SysCfgDVRREC, 108, 2), "\x2D\x11");

    // The time hand-off: the baseline takes the page's values; the image is compared itself.
    images = before;
    // Time source 1, zone 49, automatic server 0 and a server text; b is not const because the
    // hand-off also updates the baseline.
    const SntpPageValues sntp{1, 49, 0, "ntp.example.com"};
    EXPECT_TRUE(WriteSntpHandOff(sntp, b, images));
    EXPECT_EQ(SntpValuesOf(b).zoneIndex, 49);
    EXPECT_EQ(SntpValuesOf(b).timeServer, "ntp.example.com");
    EXPECT_EQ(images.m_SysCfgSNTP[5], 49);
    EXPECT_EQ(images.m_SysCfgSNTP[6], 1);
    // A second hand-off finds the image already holding these values and writes nothing.
    EXPECT_FALSE(WriteSntpHandOff(sntp, b, images));                 // the image holds them now
    EXPECT_FALSE(WriteSntpChanges(sntp, b, images));                 // nor does a later apply send
}
