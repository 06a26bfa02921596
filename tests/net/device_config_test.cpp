// The whole-configuration read before the setup sheet, per model family and
// firmware threshold, against the in-process simulator.
#include "net/device_config.h"

#include "core/app_state.h"
#include "net/cgi_channel.h"
#include "net/sys_cfg.h"

#include "net/sim_fixture.h"
#include "sim_sections.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace vexlo;
using namespace vexlo::test;

namespace {

// Turns each planned read into its section name, adding (old) when the older PPPOE layout is
// chosen, so whole plans compare as plain lists.
std::vector<std::string> ReadNames(const std::vector<DeviceConfigRead> &reads)
{
    std::vector<std::string> names;
    for (const DeviceConfigRead &r : reads)
        names.push_back(std::string(SysCfgSectionTable[r.section].name) + (r.oldPppoe ? "(old)" : ""));
    return names;
}

// The eleven separate reads made below the whole-read threshold; the recorder list replaces PERI
// and SNTP with DVRLIVE and DVRREC at the same positions.
const std::vector<std::string> kCompactSections = {"IP",   "ONLINE", "ALARM", "SECURE",     "SMTP", "FTP",
                                                   "RS485", "PERI",  "SNTP",  "PPPOE(old)", "DNS"};
const std::vector<std::string> kDvrSections = {"IP",    "ONLINE",  "ALARM",  "SECURE",     "SMTP", "FTP",
                                               "RS485", "DVRLIVE", "DVRREC", "PPPOE(old)", "DNS"};

// Copies a configuration array's bytes into a string so it can be compared with the simulator's
// section text.
template <size_t N> std::string Text(const std::array<uint8_t, N> &a)
{
    return std::string(a.begin(), a.end());
}

} // namespace

// Each family switches from eleven separate reads to one ALL read at its own firmware text, and
// family None follows family A.
TEST(DeviceConfigReads, ByFamilyAndFirmwareThreshold)
{
    struct Case {
        ModelFamily family;
        const char *firmware;
        std::vector<std::string> reads;
    };
    const std::vector<std::string> all = {"ALL"};
    const Case cases[] = {
        {ModelFamily::B, "0002", kCompactSections},
        {ModelFamily::B, "0003", all},
        {ModelFamily::C, "0002", kCompactSections},
        {ModelFamily::C, "1010", all},
        {ModelFamily::D, "0001", kCompactSections},
        {ModelFamily::D, "0003", all},
        {ModelFamily::A, "1023", kDvrSections},
        {ModelFamily::A, "1024", all},
        {ModelFamily::None, "1023", kDvrSections}, // any other product reads as family A
        {ModelFamily::None, "1060", all},
        // A firmware text that is not four characters counts as not older.
        {ModelFamily::A, "102", all},
        {ModelFamily::B, "", all},
        {ModelFamily::A, "10233", all},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string("family ") + std::to_string(static_cast<int>(c.family)) + " firmware \"" +
                     c.firmware + "\"");
        EXPECT_EQ(ReadNames(DeviceConfigReads(c.family, c.firmware)), c.reads);
    }
}

TEST(DeviceConfigReads, PppoeLayoutFollowsItsOwnThreshold)
{
    // Family A below "1024" is read section by section; PPPOE goes to the older
    // layout below "1052", so every such firmware takes the older one.
    for (const char *firmware : {"0001", "1000", "1023"}) {
        SCOPED_TRACE(firmware);
        const auto reads = DeviceConfigReads(ModelFamily::A, firmware);
        ASSERT_EQ(reads.size(), 11u);
        // Index 9 holds the PPPOE read in both section lists.
        EXPECT_EQ(reads[9].section, kSysCfgPPPOE);
        EXPECT_TRUE(reads[9].oldPppoe);
    }
}

// Runs the simulator as m_model and gives the application the same product id. Derived fixtures
// therefore choose the device by setting m_model in their constructor, which runs before SetUp.
class DeviceConfigSim : public SimFixture {
protected:
    devicesim::SimOptions Options() const override
    {
        devicesim::SimOptions o = SimFixture::Options();
        o.model = m_model;
        return o;
    }
    void SetUp() override
    {
        SimFixture::SetUp();
        m_app->m_strProductID = m_model;
    }

    // Request targets in the order the simulator logged them.
    std::vector<std::string> Targets()
    {
        std::vector<std::string> t;
        for (const auto &e : m_sim.Log().Entries())
            t.push_back(e.target);
        return t;
    }
    // The simulator's stored bytes for a section, which must exist on the simulated device.
    std::string Section(const char *name) { return *m_sim.GetDevice().Sections().Get(name); }

    std::string m_model = "K3T1";
};

class DeviceConfigVideoServer : public DeviceConfigSim {};

// Firmware 0002 reads the eleven sections one by one. Each request carries its table size and the
// session id as Cookie, each reply lands in its array, and PPPOE goes to the older layout's copy.
TEST_F(DeviceConfigVideoServer, OldFirmwareReadsEverySectionInOrderIntoItsCopy)
{
    m_app->str_FWVersion = "0002";
    g_szSessionID.Set("5E55");
    ASSERT_TRUE(m_sim.GetDevice().Sections().Set("ONLINE", std::string(10, '\x42')));
    m_app->m_SysCfgONLINE.fill(0xEE); // a previous device's users
    m_app->m_SysCfgPPPOE.fill(0x11);

    EXPECT_EQ(LoadDeviceConfig(), 1);
    // Exactly the sizes of the section table, the session id last.
    EXPECT_EQ(Targets(), (std::vector<std::string>{
                             "/GetSysCfg.cgi?Option=IP&Size=24&Cookie=5E55",
                             "/GetSysCfg.cgi?Option=ONLINE&Size=240&Cookie=5E55",
                             "/GetSysCfg.cgi?Option=ALARM&Size=24&Cookie=5E55",
                             "/GetSysCfg.cgi?Option=SECURE&Size=196&Cookie=5E55",
                             "/GetSysCfg.cgi?Option=SMTP&Size=440&Cookie=5E55",
                             "/GetSysCfg.cgi?Option=FTP&Size=104&Cookie=5E55",
                             "/GetSysCfg.cgi?Option=RS485&Size=124&Cookie=5E55",
                             "/GetSysCfg.cgi?Option=PERI&Size=16&Cookie=5E55",
                             "/GetSysCfg.cgi?Option=SNTP&Size=36&Cookie=5E55",
                             "/GetSysCfg.cgi?Option=PPPOE&Size=68&Cookie=5E55",
                             "/GetSysCfg.cgi?Option=DNS&Size=12&Cookie=5E55",
                         }));
    EXPECT_EQ(Text(m_app->m_SysCfgIP), Section("IP"));
    EXPECT_EQ(Text(m_app->m_SysCfgALARM), Section("ALARM"));
    EXPECT_EQ(Text(m_app->m_SysCfgSECURE), Section("SECURE"));
    EXPECT_EQ(Text(m_app->m_SysCfgSMTP), Section("SMTP"));
    EXPECT_EQ(Text(m_app->m_SysCfgFTP), Section("FTP"));
    EXPECT_EQ(Text(m_app->m_SysCfgRS485), Section("RS485"));
    EXPECT_EQ(Text(m_app->m_SysCfgPERI), Section("PERI"));
    EXPECT_EQ(Text(m_app->m_SysCfgSNTP), Section("SNTP"));
    EXPECT_EQ(Text(m_app->m_SysCfgDNS), Section("DNS"));
    EXPECT_EQ(Text(m_app->m_SysCfgPPPOEOld), Section("PPPOE"));
    EXPECT_EQ(m_app->m_SysCfgPPPOE[0], 0x11); // the current layout's copy is left alone
    // The online list is cleared before the reply's 10 bytes land in it.
    EXPECT_EQ(Text(m_app->m_SysCfgONLINE), std::string(10, '\x42') + std::string(230, '\0'));
}

// Firmware 0003 makes one ALL read with Size=0, and that single reply still fills every section
// array checked here.
TEST_F(DeviceConfigVideoServer, CurrentFirmwareMakesOneWholeRead)
{
    m_app->str_FWVersion = "0003";
    EXPECT_EQ(LoadDeviceConfig(), 1);
    EXPECT_EQ(Targets(), std::vector<std::string>{"/GetSysCfg.cgi?Option=ALL&Size=0"});
    EXPECT_EQ(Text(m_app->m_SysCfgPERI), Section("PERI"));
    EXPECT_EQ(Text(m_app->m_SysCfgPPPOEOld), Section("PPPOE")); // "0003" is older than "1007"
}

// The first GetSysCfg request gets a 500, after which LoadDeviceConfig returns 0 without sending
// another.
TEST_F(DeviceConfigVideoServer, TheFirstFailedReadEndsTheLoad)
{
    m_app->str_FWVersion = "0002";
    Fault("/GetSysCfg.cgi", "status=500");
    EXPECT_EQ(LoadDeviceConfig(), 0);
    EXPECT_EQ(RequestCount(), 1u);
}

// Setting m_model in the constructor makes the fixture's options and the product id both use K9P2.
class DeviceConfigRecorder : public DeviceConfigSim {
protected:
    DeviceConfigRecorder() { m_model = "K9P2"; }
};

// At 1023 this model reads sections singly, with DVRLIVE and DVRREC as the eighth and ninth reads;
// at 1060 a single ALL read fills the current PPPOE layout.
TEST_F(DeviceConfigRecorder, OldFirmwareReadsTheRecorderSections)
{
    m_app->str_FWVersion = "1023";
    EXPECT_EQ(LoadDeviceConfig(), 1);
    const auto targets = Targets();
    ASSERT_EQ(targets.size(), 11u);
    EXPECT_EQ(targets[7], "/GetSysCfg.cgi?Option=DVRLIVE&Size=772");
    EXPECT_EQ(targets[8], "/GetSysCfg.cgi?Option=DVRREC&Size=132");
    EXPECT_EQ(Text(m_app->m_SysCfgDVRLIVE), Section("DVRLIVE"));
    EXPECT_EQ(Text(m_app->m_SysCfgDVRREC), Section("DVRREC"));
    EXPECT_EQ(Text(m_app->m_SysCfgPPPOEOld), Section("PPPOE"));

    m_sim.Log().Clear();
    m_app->str_FWVersion = "1060";
    EXPECT_EQ(LoadDeviceConfig(), 1);
    EXPECT_EQ(Targets(), std::vector<std::string>{"/GetSysCfg.cgi?Option=ALL&Size=0"});
    EXPECT_EQ(Text(m_app->m_SysCfgPPPOE), Section("PPPOE"));
}

// The product id says K3T1 while the simulator runs as K9P2, so the plan includes PERI. Its
// refusal, on the eighth read, returns 0 and no later section is requested.
TEST_F(DeviceConfigRecorder, ARefusedSectionMidwayStopsTheReads)
{
    // A video server's section list against a recorder, which keeps no PERI.
    m_app->m_strProductID = "K3T1";
    m_app->str_FWVersion = "0002";
    EXPECT_EQ(LoadDeviceConfig(), 0);
    const auto targets = Targets();
    ASSERT_EQ(targets.size(), 8u);
    EXPECT_EQ(targets.back(), "/GetSysCfg.cgi?Option=PERI&Size=16");
}
