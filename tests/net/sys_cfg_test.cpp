/*
 * Checks how system configuration sections are named, sized, read, unpacked and sent, first
 * against fixed byte replies and then against a simulated device. UnpackSysCfgAll splits one
 * whole-configuration reply into the per-section copies in SysCfgCopies, following the product's
 * layout and firmware. GetSysCfg and SendSysCfgSection send the HTTP requests. Reads keep the
 * application's copies and its online-user figure, and these tests check that state before and
 * after each read. Fault tests force odd body sizes or error statuses on the CGI path and expect a
 * result of 0 with the caller's bytes left as they were.
 */
#include "net/sys_cfg.h"

#include "core/app_state.h"
#include "net/cgi_channel.h"

#include "net/sim_fixture.h"
#include "sim_profiles.h"
#include "sim_sections.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace vexlo;
using namespace vexlo::test;

namespace {

// Copies the string's characters byte for byte, so embedded zeros are kept and the result can be
// compared with section bytes.
std::vector<uint8_t> Bytes(const std::string &s)
{
    return std::vector<uint8_t>(s.begin(), s.end());
}

// Turns the first n bytes of a fixed copy into a string, so a gtest failure prints the bytes and
// zero padding can be checked with std::string(n, '\0').
template <size_t N> std::string Text(const std::array<uint8_t, N> &a, size_t n = N)
{
    return std::string(a.begin(), a.begin() + static_cast<long>(n));
}

// A whole-configuration reply of `fixed` bytes where byte i is i*7+3, then a tail.
std::vector<uint8_t> AllReply(size_t fixed, size_t tail)
{
    // Since 7 is odd, i*7+3 taken mod 256 gives a different value for each byte in any run of 256.
    // A section read from the wrong offset therefore fails the compare.
    std::vector<uint8_t> r(fixed + tail);
    for (size_t i = 0; i < r.size(); ++i)
        r[i] = static_cast<uint8_t>(i * 7 + 3);
    return r;
}

// Compares all N bytes of the copy with the reply starting at offset, and names the offset in the
// failure message.
template <size_t N> void ExpectAt(const std::vector<uint8_t> &reply, size_t offset, const std::array<uint8_t, N> &copy)
{
    EXPECT_EQ(std::memcmp(reply.data() + offset, copy.data(), N), 0) << "at offset " << offset;
}

} // namespace

TEST(SysCfgSectionTable, NamesAndSizes)
{
    // Table order is the section index order. ALL has 0 bytes because it asks for the whole
    // configuration rather than one section.
    const std::pair<const char *, uint32_t> expected[] = {
        {"INF", 44},     {"IP", 24},      {"SECURE", 196}, {"DNS", 12},    {"SMTP", 440}, {"FTP", 104},
        {"PPPOE", 68},   {"SYSTEM", 36},  {"SNTP", 36},    {"IMG", 12},    {"RS485", 124}, {"ALARM", 24},
        {"ONLINE", 240}, {"DVRLIVE", 772}, {"DVROSD", 20}, {"DVRREC", 132}, {"PERI", 16}, {"ALL", 0},
    };
    ASSERT_EQ(std::size(expected), SysCfgSectionTable.size());
    for (size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(i);
        EXPECT_STREQ(SysCfgSectionTable[i].name, expected[i].first);
        EXPECT_EQ(SysCfgSectionTable[i].bytes, expected[i].second);
    }
}

TEST(UnpackSysCfgAll, DvrLayoutOffsetsAndOnlineTail)
{
    // The DVR offsets below are running sums of the table sizes, with ONLINE moved out of table
    // order. For example, ALARM at 1096 plus 24 gives DVRLIVE at 1120, and DVRREC at 1912 plus 132
    // gives 2044, where the fixed part ends and the ONLINE tail begins.
    const auto reply = AllReply(kSysCfgDvrFixedBytes, 100);
    SysCfgCopies c;
    ASSERT_TRUE(UnpackSysCfgAll(reply, SysCfgLayout::Dvr, "1060", c));
    ExpectAt(reply, 0, c.m_SysCfgINF);
    ExpectAt(reply, 44, c.m_SysCfgIP);
    ExpectAt(reply, 68, c.m_SysCfgSECURE);
    ExpectAt(reply, 264, c.m_SysCfgDNS);
    ExpectAt(reply, 276, c.m_SysCfgSMTP);
    ExpectAt(reply, 716, c.m_SysCfgFTP);
    ExpectAt(reply, 820, c.m_SysCfgPPPOE);
    ExpectAt(reply, 888, c.m_SysCfgSYSTEM);
    ExpectAt(reply, 924, c.m_SysCfgSNTP);
    ExpectAt(reply, 960, c.m_SysCfgIMG);
    ExpectAt(reply, 972, c.m_SysCfgRS485);
    ExpectAt(reply, 1096, c.m_SysCfgALARM);
    ExpectAt(reply, 1120, c.m_SysCfgDVRLIVE);
    ExpectAt(reply, 1892, c.m_SysCfgDVROSD);
    ExpectAt(reply, 1912, c.m_SysCfgDVRREC);
    EXPECT_EQ(std::memcmp(reply.data() + 2044, c.m_SysCfgONLINE.data(), 100), 0);
    EXPECT_EQ(Text(c.m_SysCfgONLINE).substr(100), std::string(140, '\0'));
    EXPECT_EQ(Text(c.m_SysCfgPERI), std::string(16, '\0'));      // not in this layout
    EXPECT_EQ(Text(c.m_SysCfgPPPOEOld), std::string(68, '\0')); // new firmware
}

TEST(UnpackSysCfgAll, CompactLayoutOffsets)
{
    // In the compact layout the three DVR sections are dropped and PERI follows ALARM: 1120 plus
    // 16 gives a fixed part of 1136, where the ONLINE tail starts.
    const auto reply = AllReply(kSysCfgCompactFixedBytes, 24);
    SysCfgCopies c;
    ASSERT_TRUE(UnpackSysCfgAll(reply, SysCfgLayout::Compact, "1010", c));
    ExpectAt(reply, 1096, c.m_SysCfgALARM);
    ExpectAt(reply, 1120, c.m_SysCfgPERI);
    EXPECT_EQ(std::memcmp(reply.data() + 1136, c.m_SysCfgONLINE.data(), 24), 0);
    EXPECT_EQ(Text(c.m_SysCfgDVRLIVE), std::string(772, '\0'));
}

TEST(UnpackSysCfgAll, OnlineTailRules)
{
    struct Case {
        SysCfgLayout layout;
        size_t tail;
        size_t copied;
    } cases[] = {
        {SysCfgLayout::Dvr, 0, 0},       {SysCfgLayout::Dvr, 1, 1},       {SysCfgLayout::Dvr, 240, 240},
        {SysCfgLayout::Dvr, 241, 0},     {SysCfgLayout::Compact, 240, 240}, {SysCfgLayout::Compact, 241, 0},
        {SysCfgLayout::Compact, 2000, 0},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(testing::Message() << (k.layout == SysCfgLayout::Dvr ? "DVR" : "compact") << " tail " << k.tail);
        // A tail of up to 240 bytes (ONLINE's size) is copied, zero-filled to 240. A longer tail
        // copies nothing, and the old contents of the copy are still cleared.
        const size_t fixed = k.layout == SysCfgLayout::Dvr ? kSysCfgDvrFixedBytes : kSysCfgCompactFixedBytes;
        const auto reply = AllReply(fixed, k.tail);
        SysCfgCopies c;
        c.m_SysCfgONLINE.fill(0x5A); // an earlier read's users are cleared
        ASSERT_TRUE(UnpackSysCfgAll(reply, k.layout, "1060", c));
        EXPECT_EQ(std::memcmp(c.m_SysCfgONLINE.data(), reply.data() + fixed, k.copied), 0);
        EXPECT_EQ(Text(c.m_SysCfgONLINE).substr(k.copied), std::string(240 - k.copied, '\0'));
    }
}

TEST(UnpackSysCfgAll, ShorterThanTheFixedPartLeavesCopiesUntouched)
{
    for (const auto layout : {SysCfgLayout::Dvr, SysCfgLayout::Compact}) {
        const size_t fixed = layout == SysCfgLayout::Dvr ? kSysCfgDvrFixedBytes : kSysCfgCompactFixedBytes;
        SysCfgCopies c;
        c.m_SysCfgINF.fill(0x11);
        c.m_SysCfgONLINE.fill(0x22);
        // A reply one byte short of the fixed part is refused before any copy is written, so the
        // 0x11 and 0x22 fills must survive.
        EXPECT_FALSE(UnpackSysCfgAll(AllReply(fixed - 1, 0), layout, "1060", c));
        EXPECT_EQ(Text(c.m_SysCfgINF), std::string(44, '\x11'));
        EXPECT_EQ(Text(c.m_SysCfgONLINE), std::string(240, '\x22'));
    }
}

TEST(UnpackSysCfgAll, PppoeCopyByFirmware)
{
    struct Case {
        SysCfgLayout layout;
        const char *firmware;
        bool old;
    } cases[] = {
        {SysCfgLayout::Compact, "1006", true}, {SysCfgLayout::Compact, "1007", false},
        {SysCfgLayout::Compact, "100", false}, {SysCfgLayout::Dvr, "1051", true},
        {SysCfgLayout::Dvr, "1052", false},    {SysCfgLayout::Dvr, "0999", true},
        {SysCfgLayout::Dvr, "", false},
    };
    // The bytes at 820 go to exactly one of the two PPPOE copies, and the other copy stays zero.
    // As listed, compact firmware up to 1006 and DVR firmware up to 1051 use the old copy. The
    // short string "100" and the empty string both count as newer firmware.
    for (const Case &k : cases) {
        SCOPED_TRACE(k.firmware);
        const size_t fixed = k.layout == SysCfgLayout::Dvr ? kSysCfgDvrFixedBytes : kSysCfgCompactFixedBytes;
        const auto reply = AllReply(fixed, 0);
        SysCfgCopies c;
        ASSERT_TRUE(UnpackSysCfgAll(reply, k.layout, k.firmware, c));
        ExpectAt(reply, 820, k.old ? c.m_SysCfgPPPOEOld : c.m_SysCfgPPPOE);
        EXPECT_EQ(Text(k.old ? c.m_SysCfgPPPOE : c.m_SysCfgPPPOEOld), std::string(68, '\0'));
    }
}

// --- Against the simulated device -------------------------------------------

// The demo device's SYSTEM of each model: the mail continuation (+4..+35) is
// its text and zeros up to the field's end; families A and B keep their title
// at +20 inside it, C and D hold nothing behind the text. The four bytes
// before it are the device's own.
TEST(DemoDeviceSections, SystemContinuationIsZeroFilledBehindItsText)
{
    using devicesim::Family;
    // The list spans all four families. Only A and B put their "SIM <model>" title into the
    // continuation.
    for (const char *model : {"K9P2", "K9P4", "K9P6", "K3T1", "K5L1", "K7Z3", "K7Z5", "K7Z7"}) {
        SCOPED_TRACE(model);
        const auto profile = devicesim::FindProfile(model);
        ASSERT_TRUE(profile);
        const int index = devicesim::SectionIndex("SYSTEM");
        const std::string system = devicesim::SectionStore::DefaultSections(*profile)[static_cast<size_t>(index)];
        ASSERT_EQ(system.size(), kSysCfgSYSTEMBytes);
        std::string continuation(32, '\0');
        // Offset 16 in the continuation is +20 in the section, since the substr at 177 drops the
        // four leading bytes.
        if (profile->family == Family::A || profile->family == Family::B)
            continuation.replace(16, 4 + std::strlen(model), std::string("SIM ") + model);
        EXPECT_EQ(system.substr(4), continuation);
        // The leading four bytes must equal the first four of the store's fill pattern for this
        // section's index and size.
        EXPECT_EQ(system.substr(0, 4), devicesim::SectionStore::Pattern(index, kSysCfgSYSTEMBytes).substr(0, 4));
    }
}

class SysCfgExchange : public SimFixture, public testing::WithParamInterface<const char *> {
protected:
    // Makes the simulated device the parameter's model.
    devicesim::SimOptions Options() const override
    {
        devicesim::SimOptions o = SimFixture::Options();
        o.model = GetParam();
        return o;
    }
    void SetUp() override
    {
        SimFixture::SetUp();
        // The product ID and firmware are copied from the simulated profile, so the layout and the
        // PPPOE choice in the application agree with the device.
        m_app->m_strProductID = GetParam();
        m_app->str_FWVersion = m_sim.GetDevice().Profile().firmware;
    }
    bool Compact() { return m_sim.GetDevice().Profile().CompactLayout(); }
    std::string Stored(const char *name) { return *m_sim.GetDevice().Sections().Get(name); }
};

TEST_P(SysCfgExchange, EverySectionReadsAtItsSize)
{
    // Loops over every single section. kSysCfgALL is the last index and is tested on its own.
    for (uint8_t s = 0; s < kSysCfgALL; ++s) {
        const SysCfgSection &section = SysCfgSectionTable[s];
        SCOPED_TRACE(section.name);
        std::vector<uint8_t> dest(section.bytes, 0xEE);
        // PERI exists only on compact models and the DVR sections only on the others. A section
        // the model lacks must return 0 and leave the 0xEE fill in place.
        const bool kept = std::string_view(section.name) == "PERI" ? Compact()
                          : std::string_view(section.name).rfind("DVR", 0) == 0 ? !Compact()
                                                                               : true;
        EXPECT_EQ(GetSysCfg(s, dest), kept ? 1 : 0);
        // find on the first 60 characters must return 0. The request line, with no cookie, must
        // begin the request and fit within those 60 characters.
        EXPECT_EQ(LastRequest().substr(0, 60).find("GET /GetSysCfg.cgi?Option=" + std::string(section.name) +
                                                   "&Size=" + std::to_string(section.bytes) + " HTTP/1.1\r\n"),
                  0u);
        const std::string stored = Stored(section.name);
        if (!kept)
            EXPECT_EQ(dest, std::vector<uint8_t>(section.bytes, 0xEE));
        else if (s == kSysCfgONLINE)
            EXPECT_EQ(std::string(dest.begin(), dest.begin() + static_cast<long>(stored.size())), stored);
        else
            EXPECT_EQ(dest, Bytes(stored));
    }
}

TEST_P(SysCfgExchange, AllIsUnpackedInTheModelsLayout)
{
    g_szSessionID.Set("S1d");
    ASSERT_EQ(GetSysCfg(kSysCfgALL, {}), 1);
    // Once a session ID is set, it goes into the query as Cookie, after Size=0.
    EXPECT_EQ(LastRequest().substr(0, 62), "GET /GetSysCfg.cgi?Option=ALL&Size=0&Cookie=S1d HTTP/1.1\r\nAcce");
    // The copies are read under the lock that guards them.
    std::lock_guard lock(m_app->m_csSysCfg);
    EXPECT_EQ(Text(m_app->m_SysCfgINF), Stored("INF"));
    EXPECT_EQ(Text(m_app->m_SysCfgSECURE), Stored("SECURE"));
    EXPECT_EQ(Text(m_app->m_SysCfgPPPOE), Stored("PPPOE"));
    EXPECT_EQ(Text(m_app->m_SysCfgALARM), Stored("ALARM"));
    if (Compact()) {
        EXPECT_EQ(Text(m_app->m_SysCfgPERI), Stored("PERI"));
    } else {
        EXPECT_EQ(Text(m_app->m_SysCfgDVRLIVE), Stored("DVRLIVE"));
        EXPECT_EQ(Text(m_app->m_SysCfgDVROSD), Stored("DVROSD"));
        EXPECT_EQ(Text(m_app->m_SysCfgDVRREC), Stored("DVRREC"));
    }
    const std::string online = Stored("ONLINE");
    // A stored ONLINE shorter than 240 bytes comes back zero-padded to the copy's size.
    EXPECT_EQ(Text(m_app->m_SysCfgONLINE), online + std::string(240 - online.size(), '\0'));
}

// K3T1 is one of the IDs that UnknownProductUsesTheDvrLayout expects to use the compact layout.
INSTANTIATE_TEST_SUITE_P(Models, SysCfgExchange, testing::Values("K9P4", "K3T1", "K7Z5"));

class SysCfgFaults : public SimFixture { };

TEST_F(SysCfgFaults, ASectionReplyOfAnotherSizeFails)
{
    // IP is 24 bytes. A body that is shorter, longer, or cut off after four bytes is rejected, and
    // dest is not changed.
    for (const char *fault : {"bodysize=20", "bodysize=30", "bodysize=24 cut=4"}) {
        SCOPED_TRACE(fault);
        Fault("/GetSysCfg.cgi", fault);
        std::vector<uint8_t> dest(24, 0xEE);
        EXPECT_EQ(GetSysCfg(kSysCfgIP, dest), 0);
        EXPECT_EQ(dest, std::vector<uint8_t>(24, 0xEE));
    }
    {
        // The whole configuration shorter than its fixed part.
        Fault("/GetSysCfg.cgi", "bodysize=1000");
        // The 0x11 fill shows that a whole-configuration reply shorter than its fixed part changes
        // none of the copies.
        m_app->m_SysCfgINF.fill(0x11);
        EXPECT_EQ(GetSysCfg(kSysCfgALL, {}), 0);
        EXPECT_EQ(Text(m_app->m_SysCfgINF), std::string(44, '\x11'));
    }
    {
        Fault("/GetSysCfg.cgi", "status=503");
        std::vector<uint8_t> dest(24, 0xEE);
        EXPECT_EQ(GetSysCfg(kSysCfgIP, dest), 0);
    }
}

TEST_F(SysCfgFaults, OnlineTakesWhatCameUpToItsSize)
{
    // The span covers only 240 of the 260 bytes. The 20 bytes behind it show that no write goes
    // past the span.
    std::vector<uint8_t> buffer(260, 0xEE);
    const std::span<uint8_t> dest(buffer.data(), 240);
    ASSERT_TRUE(m_sim.GetDevice().Sections().Set("ONLINE", std::string(250, 'u')));
    EXPECT_EQ(GetSysCfg(kSysCfgONLINE, dest), 1);
    EXPECT_EQ(std::string(buffer.begin(), buffer.begin() + 240), std::string(240, 'u'));
    EXPECT_EQ(std::vector<uint8_t>(buffer.begin() + 240, buffer.end()), std::vector<uint8_t>(20, 0xEE));

    // Then a shorter section is read into the same buffer. Only its 24 bytes are written, and the
    // rest keep the first read's 'u'.
    ASSERT_TRUE(m_sim.GetDevice().Sections().Set("ONLINE", std::string(24, 'v')));
    EXPECT_EQ(GetSysCfg(kSysCfgONLINE, dest), 1);
    EXPECT_EQ(std::string(buffer.begin(), buffer.begin() + 24), std::string(24, 'v'));
    EXPECT_EQ(buffer[24], 'u'); // what came, nothing more
}

// An ONLINE section whose entries `named` carry a user name.
std::string OnlineWith(std::initializer_list<size_t> named, size_t bytes = kSysCfgONLINEBytes)
{
    // ONLINE holds 24-byte entries, ten in 240 bytes. A name is written at the start of each
    // listed entry.
    std::string online(bytes, '\0');
    for (const size_t i : named)
        online.replace(i * 24, 5, "user" + std::to_string(i));
    return online;
}

TEST(OnlineUserCount, CountsTheNamedEntries)
{
    const struct {
        std::string online;
        uint8_t users;
    } cases[] = {
        {OnlineWith({}), 0},
        {OnlineWith({0}), 1},
        {OnlineWith({1, 4}), 2}, // an empty entry between two users
        {OnlineWith({0, 1, 2, 3, 4, 5, 6, 7, 8, 9}), 10},
        {OnlineWith({0, 1}, 30), 2}, // a short section: the second name cut
        {"", 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.online.size());
        EXPECT_EQ(OnlineUserCount(Bytes(c.online)), c.users);
    }
}

TEST_F(SysCfgFaults, AReadOfTheUsersSetsTheFigureAndAFailedOneKeepsIt)
{
    // The figure stays empty until a read of the users succeeds.
    EXPECT_EQ(m_app->m_byOnlineUsers, std::nullopt);
    ASSERT_TRUE(m_sim.GetDevice().Sections().Set("ONLINE", OnlineWith({0, 2})));
    std::vector<uint8_t> dest(kSysCfgONLINEBytes);
    EXPECT_EQ(GetSysCfg(kSysCfgONLINE, dest), 1);
    EXPECT_EQ(m_app->m_byOnlineUsers, std::optional<uint8_t>(2));

    ASSERT_TRUE(m_sim.GetDevice().Sections().Set("ONLINE", OnlineWith({0, 1, 2})));
    // The whole-configuration read also counts the users in its ONLINE tail.
    EXPECT_EQ(GetSysCfg(kSysCfgALL, {}), 1); // the whole configuration's tail
    EXPECT_EQ(m_app->m_byOnlineUsers, std::optional<uint8_t>(3));

    ASSERT_TRUE(m_sim.GetDevice().Sections().Set("ONLINE", OnlineWith({})));
    // The device now holds no users, yet both failed reads must keep the earlier figure of 3
    // rather than clear it.
    for (const uint8_t section : {kSysCfgONLINE, kSysCfgALL}) {
        Fault("/GetSysCfg.cgi", "status=503");
        EXPECT_EQ(GetSysCfg(section, section == kSysCfgALL ? std::span<uint8_t>() : std::span<uint8_t>(dest)), 0);
        EXPECT_EQ(m_app->m_byOnlineUsers, std::optional<uint8_t>(3));
    }
}

TEST_F(SysCfgFaults, SendWritesTheSectionAsBody)
{
    std::string dns(12, '\0');
    // The DNS bytes are 0xA0 to 0xAB, twelve values that differ from one another, so the body can
    // be told apart from padding.
    for (size_t i = 0; i < dns.size(); ++i)
        dns[i] = static_cast<char>(0xA0 + i);
    const std::vector<uint8_t> bytes = Bytes(dns);
    struct Case {
        bool refresh;
        const char *session;
        const char *target;
    } cases[] = {
        {false, "", "/SetSysCfg.cgi?Option=DNS&Refresh=False"},
        {true, "abc", "/SetSysCfg.cgi?Option=DNS&Refresh=True&Cookie=abc"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.target);
        // An empty session ID leaves Cookie out of the target.
        g_szSessionID.Set(c.session);
        EXPECT_EQ(SendSysCfgSection(kSysCfgDNS, bytes, c.refresh), 1);
        const std::string raw = LastRequest();
        EXPECT_EQ(raw.rfind("GET " + std::string(c.target) + " HTTP/1.1\r\n", 0), 0u);
        EXPECT_NE(raw.find("\r\nContent-Length: 12\r\n"), std::string::npos);
        // The section travels as the request body: its last 12 bytes, with a Content-Length of 12.
        EXPECT_EQ(raw.substr(raw.size() - 12), dns);
        EXPECT_EQ(*m_sim.GetDevice().Sections().Get("DNS"), dns);
        EXPECT_EQ(m_sim.GetDevice().LastDnsRefresh(), c.refresh ? "True" : "False");
    }
    g_szSessionID.Clear();
    // Called without the refresh argument, the target carries no Refresh parameter.
    EXPECT_EQ(SendSysCfgSection(kSysCfgIP, std::vector<uint8_t>(24, 1)), 1);
    EXPECT_EQ(LastRequest().rfind("GET /SetSysCfg.cgi?Option=IP HTTP/1.1\r\n", 0), 0u);
    // A body one byte short of IP's 24 is rejected by the device, so the call returns 0.
    EXPECT_EQ(SendSysCfgSection(kSysCfgIP, std::vector<uint8_t>(23, 1)), 0); // the device refuses
}

TEST_F(SysCfgFaults, UnknownProductUsesTheDvrLayout)
{
    // An ID that is not a known compact model falls back to the DVR layout.
    m_app->m_strProductID = "X1Y2";
    EXPECT_EQ(CurrentSysCfgLayout(), SysCfgLayout::Dvr);
    for (const char *id : {"K3T1", "K5L1", "K7Z7"}) {
        m_app->m_strProductID = id;
        EXPECT_EQ(CurrentSysCfgLayout(), SysCfgLayout::Compact) << id;
    }
}
