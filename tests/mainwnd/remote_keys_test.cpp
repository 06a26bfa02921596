/*
 * Checks how a remote key becomes an RS-485 command. BuildRs485Body turns a parsed key template, a
 * key value and Rs485Inputs into the framed body, and BuildRs485Request picks the /RS485Cmd.cgi
 * query for the current device. SendDeviceKey runs both and posts the result. The body tests drive
 * the template forms directly. The fixture loads the control file, binds each device type to its
 * protocol record and compares the exact target and body bytes the simulator logs. Refusals are
 * checked through the messages the notifier records.
 */
#include "mainwnd/remote_keys.h"

#include "core/app_state.h"
#include "mainwnd/core/ctrl_file.h"
#include "mainwnd/core/device_type_table.h"
#include "net/cgi_channel.h"
#include "net/sim_fixture.h"
#include "support/hex_text.h"
#include "support/recording_notifier.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace vexlo;

namespace {

using test::Hex;

CtrlKeyTemplate Template(const char *text)
{
    return ParseKeyTemplate(text).value;
}

// ---- The body ----

TEST(Rs485Body, FormsFillTheirVariablesAndFrameTheData)
{
    // The same inputs serve every case, and only presetMode changes per round. The third case
    // shows which variable writes each field: %1 the rank, %B the bus address, %D the last channel
    // address, %0 and %9 the parameters.
    Rs485Inputs in;
    in.rank = 0x3C;
    in.busAddress = 0x05;
    in.lastChannelAddress = 0x09;
    in.params[0] = 0x20;
    in.params[9] = 0x99;
    struct Case {
        const char *name;
        const char *text;
        bool preset;
        uint8_t value;
        const char *body;
    } cases[] = {
        {"sum of the bytes before", "X03X11X%2X22", false, 1, "03 11 11 22 01 32"},
        {"sum without the first byte", "X05XFFX01X00X0AX%6", false, 1, "05 FF 01 00 0A 0B 01 32"},
        {"rank, addresses, parameters", "X05X%1X%BX%DX%0X%9", false, 7, "05 3C 05 09 20 99 07 32"},
        {"ACTION", "X08X%7X02XA0XA1X%7X02XB0XB1", false, 1, "02 A0 A1 01 32"},
        {"PRESET", "X08X%7X02XA0XA1X%7X02XB0XB1", true, 1, "02 B0 B1 01 32"},
        // A literal 07 is no mark; the variable 7 is.
        {"PRESET past a literal 07", "X09X%7X02X07XA1X07X%7X02XB0X%B", true, 4, "02 B0 05 04 32"},
        {"marked after bytes of its own", "X07X%AX01X0AX02XC1X%1XEE", false, 3, "02 C1 3C 03 32"},
        {"marked by a variable 10", "X05X%AX%AX02X%DX%2", false, 1, "02 09 09 01 32"},
        // The open form: %4 and %5 write the next byte as it is (into S only);
        // no value and no trailer, zeros up to L + 3.
        {"open with its commands", "X08X%3X04XA1X%4X00X%2X%5X07", false, 9, "04 A1 00 A1 07 00 00"},
        {"open ends at a 0 past L", "X07X%3X02X10X20X%6X%9X00", false, 9, "02 10 20 20 00"},
    };
    // In the second case, %6 sums the data after the length byte but skips the first data byte: 01
    // + 00 + 0A gives 0B.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        in.presetMode = c.preset;
        const auto body = BuildRs485Body(Template(c.text), c.value, in);
        ASSERT_TRUE(body);
        EXPECT_EQ(Hex(body->bytes.data(), body->length), c.body);
    }
}

// Templates whose data the builder cannot find within them, or that would not
// fit the 64-byte body, send nothing.
TEST(Rs485Body, RefusesWhatDoesNotFit)
{
    Rs485Inputs in;
    // The leading byte counts the data bytes. 0x3D is 61, which with the length byte, the value
    // and the closing byte makes 64. 0x3E, with 62 data bytes, makes 65 and is refused.
    std::string long62 = "X3E";
    for (int i = 0; i < 62; ++i)
        long62 += "X11";
    std::string long61 = "X3D";
    for (int i = 0; i < 61; ++i)
        long61 += "X11";
    struct Case {
        const char *name;
        std::string text;
        bool preset;
        bool sent;
    } cases[] = {
        {"undefined", "X00", false, false},
        {"marked without its mark", "X03X%AX01X02", false, false},
        {"marked with a count past the end", "X04X%AX0AX05X01", false, false},
        {"PRESET without its second 7", "X04X%7X02XA0XA1", true, false},
        {"ACTION of the same template", "X04X%7X02XA0XA1", false, true},
        {"open without its end", "X04X%3X01X11X22", false, false},
        {"open with a 4 at the end", "X04X%3X01X11X%4", false, false},
        {"64 bytes", long61, false, true},
        {"65 bytes", long62, false, false},
    };
    // The same template is refused in PRESET mode, which needs a second %7, yet sent as ACTION.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        in.presetMode = c.preset;
        EXPECT_EQ(BuildRs485Body(Template(c.text.c_str()), 1, in).has_value(), c.sent);
    }
}

// ---- The query ----

TEST(Rs485Request, DeviceItselfOnAVideoServer)
{
    // Family B adds CH=0 and the session as Cookie; family A with an empty session sends neither.
    Rs485Target t;
    t.family = ModelFamily::B;
    t.devices.entries[0] = {0, 0, 14, ADF_USED | ADF_CHANNEL_DEVICE};
    t.devices.count = 1;
    t.sessionId = "ab12";
    EXPECT_EQ(BuildRs485Request(t), "/RS485Cmd.cgi?Control=K9P2&CH=0&MASTER=1&Cookie=ab12");
    t.family = ModelFamily::A;
    t.sessionId.clear();
    EXPECT_EQ(BuildRs485Request(t), "/RS485Cmd.cgi?Control=K9P2&MASTER=1");
}

// ---- Sending: the exact request the device receives ----

class SendDeviceKeyTest : public test::SimFixture {
protected:
    void SetUp() override
    {
        // The default control file must load with result 1, and protocols are bound before any key
        // is sent. The turbo step of 5 is what a turbo key writes in place of the value 1.
        SimFixture::SetUp();
        ASSERT_EQ(LoadControlFile(), 1);
        BindControlProtocols();
        m_app->m_byTurboStep = 5;
    }
    void TearDown() override
    {
        // Frees whatever control file is loaded at the end, including one a test loads in place of
        // the default.
        FreeControlFile();
        SimFixture::TearDown();
    }

    struct Device {
        uint8_t type;
        uint8_t address;
        uint16_t kind;
    };
    // Resets the device list to `devices`, passing 2400 as the first AddDevice argument for a
    // nonzero address and 0 otherwise. Then it makes the currentN-th device of kind currentKind
    // current, which must succeed.
    void Arrange(const char *product, uint8_t multi, uint8_t userClass, const char *session,
                 const std::vector<Device> &devices, uint16_t currentKind, uint8_t currentN)
    {
        m_app->m_strProductID = product;
        m_app->m_bMultiChannel = multi;
        m_app->m_byUserClass = userClass;
        g_szSessionID.Set(session);
        m_app->C_ControlD.Reset();
        for (const Device &d : devices)
            m_app->C_ControlD.AddDevice(d.address ? 2400 : 0, d.address, d.type, d.kind);
        ASSERT_EQ(m_app->C_ControlD.MakeCurrent(currentKind, currentN), 0);
    }

    // The target and body of the last /RS485Cmd.cgi the device read.
    std::pair<std::string, std::string> LastKey()
    {
        // Walks the log from the newest entry back and takes the body after the blank line that
        // ends the HTTP headers. An empty pair means no key request was logged.
        for (auto entries = m_sim.Log().Entries(); !entries.empty(); entries.pop_back()) {
            const devicesim::LoggedRequest &e = entries.back();
            if (e.path == "/RS485Cmd.cgi")
                return {e.target, e.raw.substr(e.raw.find("\r\n\r\n") + 4)};
        }
        return {};
    }

    test::RecordingNotifier m_notifier;
};

constexpr uint16_t CH = ADF_CHANNEL_DEVICE;
constexpr uint16_t RS = ADF_RS485_DEVICE;

// (device type, key, turbo) to the exact query and body bytes.
TEST_F(SendDeviceKeyTest, KeysReachTheDeviceAsTheirTypesFrames)
{
    struct Case {
        const char *name;
        const char *product;
        uint8_t multi;
        uint8_t userClass;
        const char *session;
        std::vector<Device> devices;
        uint16_t kind;
        uint8_t n;
        uint16_t key;
        int turbo;
        uint8_t preset;
        const char *target;
        const char *body;
    } cases[] = {
        {"16CH NETWORK DMR, 16 CUT", "K3T1", 0, 0, "ab12", {{14, 0, CH}}, CH, 0, 20, 0, 0,
         "/RS485Cmd.cgi?Control=K9P2&CH=0&MASTER=1&Cookie=ab12", "06 A5 00 3C 16 00 F7 01 32"},
        {"the same with turbo", "K3T1", 0, 0, "ab12", {{14, 0, CH}}, CH, 0, 20, 1, 0,
         "/RS485Cmd.cgi?Control=K9P2&CH=0&MASTER=1&Cookie=ab12", "06 A5 00 3C 16 00 F7 05 32"},
        {"LMT 816 DVR itself on a multi-channel DVR", "K9P2", 1, 3, "", {{19, 0, CH}, {18, 2, CH}}, CH, 0, 20, 0, 0,
         "/RS485Cmd.cgi?Control=K9P2&MASTER=1", "06 A5 00 14 16 00 CF 01 32"},
        {"PELCO slave LEFT", "K9P2", 1, 0, "s1", {{19, 0, CH}, {18, 2, CH}}, CH, 1, 54, 0, 0,
         "/RS485Cmd.cgi?Control=K9P2&CH=0&MASTER=0&PELOCO=1&PROTOCOL=PELCO&Cookie=s1",
         "07 FF 02 00 04 20 00 26 01 32"},
        {"PELCO slave AUTO has no PELCO keys", "K9P2", 1, 0, "s1", {{19, 0, CH}, {18, 2, CH}}, CH, 1, 24, 0, 0,
         "/RS485Cmd.cgi?Control=K9P2&CH=0&MASTER=0&Cookie=s1", "07 FF 02 00 07 00 63 6C 01 32"},
        {"PELCO preset 1, ACTION", "K9P2", 1, 0, "", {{19, 0, CH}, {18, 2, CH}}, CH, 1, 0, 0, 0,
         "/RS485Cmd.cgi?Control=K9P2&CH=0&MASTER=0&PELOCO=1&PROTOCOL=PELCO", "07 FF 02 00 07 00 01 0A 01 32"},
        {"PELCO preset 1, PRESET", "K9P2", 1, 0, "", {{19, 0, CH}, {18, 2, CH}}, CH, 1, 0, 0, 1,
         "/RS485Cmd.cgi?Control=K9P2&CH=0&MASTER=0&PELOCO=1&PROTOCOL=PELCO", "07 FF 02 00 03 00 01 06 01 32"},
        {"PELCO on the RS485 bus of a single-channel DVR", "K9P2", 0, 0, "", {{19, 0, CH}, {18, 2, RS}}, RS, 0, 55, 0,
         0, "/RS485Cmd.cgi?Control=K9P2&CH=0&MASTER=0&PELOCO=1&PROTOCOL=PELCO", "07 FF 02 00 08 00 20 2A 01 32"},
        {"PTZ SLAVE on a K5L1", "K5L1", 0, 1, "", {{0, 0, CH}, {11, 3, CH}}, CH, 1, 58, 0, 0,
         "/RS485Cmd.cgi?Control=K9P2&CH=1&MASTER=1", "07 D0 03 28 11 08 00 14 01 32"},
        {"PELCO D behind a video server", "K3T1", 0, 0, "", {{0, 0, CH}, {25, 1, CH}}, CH, 1, 30, 0, 0,
         "/RS485Cmd.cgi?Control=K9P2&CH=1&PELOCO=1&PROTOCOL=PELCO&MASTER=1", "07 FF 01 00 20 00 00 21 01 32"},
        {"PTZ (marked form)", "K7Z3", 0, 0, "", {{8, 0, CH}}, CH, 0, 30, 1, 0, "/RS485Cmd.cgi?Control=K9P2&CH=0&MASTER=1",
         "05 D0 00 20 00 00 05 32"},
        {"4CH DQR (open form)", "K3T1", 0, 0, "", {{7, 0, CH}}, CH, 0, 0, 1, 0,
         "/RS485Cmd.cgi?Control=K9P2&CH=0&MASTER=1", "06 A5 00 3C 02 00 E3 00 00"},
    };
    // Each case rearranges the devices and the preset mode on the same app. A turbo of 1 replaces
    // the value byte 01 with the step 05, as the first two cases show.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Arrange(c.product, c.multi, c.userClass, c.session, c.devices, c.kind, c.n);
        m_app->m_bPresetMode = c.preset;
        SendDeviceKey(c.turbo, c.key);
        EXPECT_TRUE(m_notifier.Shown().empty());
        const auto [target, body] = LastKey();
        EXPECT_EQ(target, c.target);
        EXPECT_EQ(Hex(body), c.body);
    }
    // The device keeps what it received for its control port.
    const std::string list = m_sim.Control("keys list");
    // The simulator first reports how many keys it received: 12, one per case.
    EXPECT_EQ(list.substr(0, 3), "12 ");
    // Each stored body is listed in lower-case hex after its target.
    EXPECT_NE(list.find(" /RS485Cmd.cgi?Control=K9P2&CH=0&MASTER=1 06a5003c0200e30000"), std::string::npos) << list;
}

TEST_F(SendDeviceKeyTest, RefusedKeysSendNothing)
{
    // A type without a record.
    test::TempDir dir;
    test::WriteFileBytes(dir / "CtrlFile.ini", "[DEVICE NUMBER]\n1\n[DEVICE NAME]\nPTZ\n");
    // Loaded after SetUp's file, this one leaves the device type without a bound record, so the
    // key is refused with the protocol message.
    ASSERT_EQ(LoadControlFile(dir / "CtrlFile.ini"), 1);
    BindControlProtocols();
    Arrange("K3T1", 0, 0, "", {{14, 0, CH}}, CH, 0);
    SendDeviceKey(0, 20);
    EXPECT_EQ(m_notifier.Shown(), std::vector<std::string>{"It couldn't find this device command protocol"});
    // A key the record leaves undefined.
    m_notifier.Clear();
    // Device type 8 gets a different refusal, because its key 20 is undefined.
    Arrange("K3T1", 0, 0, "", {{8, 0, CH}}, CH, 0);
    SendDeviceKey(0, 20);
    EXPECT_EQ(m_notifier.Shown(), std::vector<std::string>{"Web Server don't support this command!"});
    // Neither refusal logged an /RS485Cmd.cgi request.
    EXPECT_EQ(LastKey().first, "");
}

TEST_F(SendDeviceKeyTest, FailedExchangeShowsItsMessage)
{
    Fault("/RS485Cmd.cgi", "status=500");
    Arrange("K3T1", 0, 0, "", {{14, 0, CH}}, CH, 0);
    // Called directly with type 14's template for key 20, the status 500 reply makes it return 0
    // and show the failure message.
    EXPECT_EQ(BuildRs485Command(DeviceTypeInfoOf(14)->pBoundRecord->aKeyTemplate[20], 1, 0), 0);
    EXPECT_EQ(m_notifier.Shown(), std::vector<std::string>{"Send command to device is failed !!"});
}

} // namespace
