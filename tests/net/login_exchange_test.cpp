// The login and device-info replies, the request rules and the attached-device
// fill, without a device.
#include "core/app_state.h"
#include "core/attached_device_list.h"
#include "net/cgi_channel.h"
#include "net/login_exchange.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace vexlo;

namespace {

// A comparable view of one attached-device entry. Its kind holds the flags with ADF_USED masked
// out, so expectations list only the kind.
struct Entry {
    int baud;
    int address;
    int type;
    int kind;
    bool operator==(const Entry &) const = default;
};

// Reads entries 0 to Count() - 1 in list order.
std::vector<Entry> Entries(const CAttachedDeviceList &list)
{
    std::vector<Entry> out;
    for (uint8_t i = 0; i < list.Count(); ++i) {
        const AttachedDeviceEntry e = list.Entry(i);
        out.push_back({e.iBaudRate, e.byAddress, e.byDeviceType, e.wKindFlags & ~ADF_USED});
    }
    return out;
}

} // namespace

TEST(LoginReply, ValuesAreReadAndBounded)
{
    const std::string longId(80, 'S');
    // The session ID is 80 characters and the host name 300, both longer than the parser keeps. A
    // CR-LF separates two pairs, and the MAC text has 14 characters.
    const LoginReplyValues v = ParseLoginReply("Session-ID=" + longId
        + ";Firmware-Version=1046;Product-ID=K9P2;\r\n"
          "MAC-Address=0013e2a1b2c3ff;Host-Name="
        + std::string(300, 'h'));
    // The session ID is cut to 63 characters, the MAC text to its first 12 and the host name to
    // 255.
    EXPECT_EQ(v.sessionId, std::string(63, 'S'));
    EXPECT_EQ(v.firmware, "1046");
    EXPECT_EQ(v.productId, "K9P2");
    EXPECT_EQ(v.macText, "0013e2a1b2c3");
    EXPECT_EQ(v.hostName, std::string(255, 'h')); // the last value runs to the end

    // Keys missing from the reply leave their optionals empty.
    const LoginReplyValues none = ParseLoginReply("Firmware-Version=1046;");
    EXPECT_FALSE(none.sessionId);
    EXPECT_FALSE(none.productId);
    EXPECT_FALSE(none.macText);
}

TEST(LoginReply, StoreKeepsAbsentValuesAndPadsTheMacAddress)
{
    AppState app;
    app.m_strProductID = "K3T1";
    app.m_strHostName = "old";
    app.m_szMacAddress.fill('X');
    g_szSessionID.Clear();
    // Only values present in the reply are stored: product ID and host name keep their old values.
    // The 6-character MAC text is copied in and the rest of the first 12 bytes is zeroed,
    // overwriting the X fill.
    StoreLoginReply(app, ParseLoginReply("Session-ID=AB12;Firmware-Version=1006;MAC-Address=0013E2;"));
    EXPECT_EQ(g_szSessionID.Get(), "AB12");
    EXPECT_EQ(app.str_FWVersion, "1006");
    EXPECT_EQ(app.m_strProductID, "K3T1");
    EXPECT_EQ(app.m_strHostName, "old");
    EXPECT_EQ(std::string(app.m_szMacAddress.data(), 12), std::string("0013E2\0\0\0\0\0\0", 12));
    // g_szSessionID is global, so it is cleared before and after to keep other tests from seeing
    // this value.
    g_szSessionID.Clear();

    // Only a MAC text of 12 hexadecimal digits marks the last device.
    const auto mark = LastMacMark("0013e2A1B2C3");
    ASSERT_TRUE(mark);
    EXPECT_EQ(mark->mac1, 0xB2);
    EXPECT_EQ(mark->mac2, 0xC3);
    EXPECT_FALSE(LastMacMark("0013E2A1B2"));
    EXPECT_FALSE(LastMacMark("0013E2A1B2G3"));
}

TEST(LoginRequest, CredentialsThatWouldSplitTheRequestAreRefused)
{
    const auto ok = BuildLoginRequest("admin", "pa55:word!");
    ASSERT_TRUE(ok);
    EXPECT_STREQ(ok->GetRequestBuffer(), "/Login.cgi?Username=admin&Password=pa55:word!");
    // Every one of these is refused in either field: query delimiters, a percent escape, a space,
    // CR-LF, NUL, tab and DEL. The first request shows that ':' and '!' pass.
    const std::string bads[]
        = {"a&b", "a=b", "a?b", "a#b", "a%41", "a b", "a\r\nX: y", std::string("a\0b", 3), "a\tb", "a\x7f"};
    for (const std::string &bad : bads) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(BuildLoginRequest("admin", bad));
        EXPECT_FALSE(BuildLoginRequest(bad, "secret"));
    }
}

TEST(DeviceInfoRequest, PairsInOrder)
{
    DeviceInfoRequestArgs args;
    args.sessionId = "AB12";
    args.channel = 1;
    args.newHeader = true;
    // Pairs come in the fixed order Cookie, RES, QUA, CH, NEWHR. The second request shows that
    // Cookie, CH and NEWHR are left out when not set, while RES and QUA always appear.
    EXPECT_STREQ(BuildDeviceInfoRequest(args).GetRequestBuffer(),
        "/Getdeviceinfo.cgi?Cookie=AB12&RES=1&QUA=0&CH=1&NEWHR=1");
    DeviceInfoRequestArgs worker;
    worker.resolution = 2;
    worker.quality = 3;
    EXPECT_STREQ(BuildDeviceInfoRequest(worker).GetRequestBuffer(), "/Getdeviceinfo.cgi?RES=2&QUA=3");
}

TEST(DeviceInfoRules, HeaderForm)
{
    struct Case {
        ModelFamily family;
        const char *firmware;
        bool newHeader;
    } cases[] = {
        {ModelFamily::A, "1045", false},
        {ModelFamily::A, "1046", true},
        {ModelFamily::A, "", true},
        {ModelFamily::B, "1005", false},
        {ModelFamily::B, "1006", true},
        {ModelFamily::C, "0001", true},
        {ModelFamily::D, "9999", false},
        {ModelFamily::None, "9999", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(static_cast<int>(c.family)) + " " + c.firmware);
        // In these cases, family A uses the new header from firmware 1046 and with empty firmware,
        // and B from 1006. C always does; D and None never do.
        EXPECT_EQ(UsesNewHeader(c.family, c.firmware), c.newHeader);
    }
}

TEST(DeviceInfoRules, SelectedChannelClamp)
{
    struct Case {
        const char *product;
        uint8_t in;
        uint8_t out;
    } cases[] = {
        {"K9P2", 16, 16},
        {"K9P2", 17, 0},
        {"K9P2", 9, 9},
        {"K9P4", 8, 8},
        {"K9P4", 9, 0},
        {"K9P6", 5, 0},
        {"K3T1", 0, 1},
        {"K3T1", 3, 1},
        {"K3T1", 2, 2},
        {"K5L1", 7, 7},
        {"K7Z3", 0, 0},
        {"", 200, 200},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.product) + " " + std::to_string(c.in));
        // For example, K9P2 keeps up to 16 and turns 17 into 0. K3T1 keeps only 1 or 2 and turns
        // anything else into 1. Products not listed pass their value through unchanged.
        EXPECT_EQ(ClampSelectedChannel(c.product, c.in), c.out);
    }
}

TEST(DeviceInfoRules, CurrentEntryAndRetrGate)
{
    // A keeps the channel only when its flag is true. B moves the channel down by one (2 gives 1,
    // 1 gives 0). ModelFamily::None gives no entry at all.
    EXPECT_EQ(CurrentChannelDevice(ModelFamily::A, true, 5), 5);
    EXPECT_EQ(CurrentChannelDevice(ModelFamily::A, false, 5), 0);
    EXPECT_EQ(CurrentChannelDevice(ModelFamily::B, false, 1), 0);
    EXPECT_EQ(CurrentChannelDevice(ModelFamily::B, false, 2), 1);
    EXPECT_EQ(CurrentChannelDevice(ModelFamily::C, true, 2), 0);
    EXPECT_EQ(CurrentChannelDevice(ModelFamily::D, false, 2), 0);
    EXPECT_FALSE(CurrentChannelDevice(ModelFamily::None, false, 2));

    EXPECT_FALSE(RetrApplies(ModelFamily::A, "1035", true, false));
    EXPECT_TRUE(RetrApplies(ModelFamily::A, "1035", true, true));
    EXPECT_TRUE(RetrApplies(ModelFamily::A, "1034", true, false)); // no feature mask before 1035
    EXPECT_TRUE(RetrApplies(ModelFamily::D, "1010", true, false));
    EXPECT_FALSE(RetrApplies(ModelFamily::B, "1010", false, true));
}

TEST(DeviceInfo, ValuesAreReadAndBounded)
{
    const DeviceInfoValues v
        = ParseDeviceInfo("LIFETIME=-1;MULTICH=0;VIDEOMODE=1;USERLEVEL=20;Boot-Version=B101;"
                          "2041-Version="
            + std::string(400, 'c') + ";FPGA-Version=F101;");
    EXPECT_EQ(v.lifeTime, -1);
    EXPECT_EQ(v.multiChannel, 0);
    EXPECT_EQ(v.videoMode, 1);
    EXPECT_EQ(v.userLevel, 20);
    EXPECT_EQ(v.bootVersion, "B101");
    EXPECT_EQ(v.version2041, std::string(255, 'c'));
    EXPECT_EQ(v.fpgaVersion, "F101");

    AppState app;
    app.w_UserLevel = 10;
    app.m_bMultiChannel = 1;
    // A Worker store leaves USERLEVEL and MULTICH untouched when they are absent. A ReLogin store
    // sets an absent MULTICH to 0.
    StoreDeviceInfo(app, ParseDeviceInfo("VIDEOMODE=1;"), DeviceInfoUse::Worker);
    EXPECT_EQ(app.w_UserLevel.load(), 10); // no USERLEVEL: the last level stays
    EXPECT_EQ(app.m_bMultiChannel, 1); // the worker ignores MULTICH
    EXPECT_EQ(app.m_byVideoMode, 1);
    StoreDeviceInfo(app, ParseDeviceInfo("USERLEVEL=0;"), DeviceInfoUse::ReLogin);
    EXPECT_EQ(app.w_UserLevel.load(), 0);
    EXPECT_EQ(app.m_bMultiChannel, 0); // absent MULTICH: 0 on a re-login
    EXPECT_EQ(app.m_iLifeTime.load(), -1);
}

TEST(DeviceInfo, AttachedDeviceFill)
{
    // C marks a channel device and R an RS485 device in the expected entries.
    constexpr int C = ADF_CHANNEL_DEVICE;
    constexpr int R = ADF_RS485_DEVICE;
    struct Case {
        const char *name;
        std::string reply;
        bool retrApplies;
        bool multiChannel;
        std::vector<Entry> entries;
        int retrState;
    } cases[] = {
        {"link device wins over masters", "LINKDEVICE=7;MASTERNUM=2;MID=1;MTYPE=14;MID=2;MTYPE=14;", true,
            false, {{0, 0, 7, C}}, 0},
        {"missing master keys keep the previous values", "MASTERNUM=2;MID=3;MTYPE=1;", true, false,
            {{2400, 3, 11, C}, {2400, 3, 11, C}}, 0},
        {"masters are read forward", "MASTERNUM=2;MID=4;MTYPE=6;MID=5;MTYPE=13;", true, false,
            {{2400, 4, 6, C}, {2400, 5, 13, C}}, 0},
        {"pelco slave and plain slave", "SLAVENUM=2;SID=2;STYPE=1;SPROTOCOL=1;SID=3;STYPE=5;SPROTOCOL=1;",
            true, false, {{2400, 2, 18, R}, {2400, 3, 5, R}}, 0},
        {"slaves of a multi-channel device are channel devices", "SLAVENUM=1;SID=1;STYPE=1;SPROTOCOL=0;",
            true, true, {{2400, 1, 11, C}}, 0},
        {"retr replaces the link device, slaves follow",
            "LINKDEVICE=20;RETR=1;SLAVENUM=1;SID=2;STYPE=1;SPROTOCOL=1;", true, false,
            {{0, 0, 22, C}, {2400, 2, 18, R}}, 1},
        {"retr after a 16-channel master", "MASTERNUM=1;MID=1;MTYPE=14;RETR=1;", true, false, {{0, 0, 19, C}},
            1},
        {"retr after a 4-channel link device", "LINKDEVICE=21;RETR=0;", true, false, {{0, 0, 23, C}}, 0},
        {"retr after another type leaves nothing", "LINKDEVICE=16;RETR=1;", true, false, {}, 1},
        {"retr not applied", "MASTERNUM=1;MID=1;MTYPE=14;RETR=1;", false, false, {{2400, 1, 14, C}}, 0},
        {"device counts are bounded", "MASTERNUM=2147483647;MID=1;MTYPE=2;SLAVENUM=-5;SID=1;", true, false,
            std::vector<Entry>(kAttachedDeviceMax, Entry {2400, 1, 2, C}), 0},
    };
    AppState app;
    // FillAttachedDevices takes no AppState, so the global one points at a local object during the
    // loop. It is reset to null afterwards, before the object goes out of scope.
    g_lpApp = &app;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CAttachedDeviceList list;
        const DeviceInfoValues values = ParseDeviceInfo(c.reply);
        // Parsing alone already caps the master list at kAttachedDeviceMax, whatever MASTERNUM
        // says.
        EXPECT_LE(values.masters.size(), static_cast<size_t>(kAttachedDeviceMax));
        FillAttachedDevices(list, values, c.retrApplies, c.multiChannel);
        EXPECT_EQ(Entries(list), c.entries);
        // The RETR state after the fill is checked for every row.
        EXPECT_EQ(list.GetRetrState(), c.retrState);
    }
    g_lpApp = nullptr;
}
