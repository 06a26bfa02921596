// The two exchanges that open a session: /Login.cgi (user name and password in,
// session id and the device's identity out) and /Getdeviceinfo.cgi (the
// account's rights and limits and the devices attached to the unit). The
// replies are read into plain values first; the rules that decide the request
// pairs and the attached-device list are functions over plain data; the store
// functions then write the values where the client keeps them.
#pragma once

#include "core/helpers.h"
#include "net/cgi_request.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace vexlo {

struct AppState;
class CAttachedDeviceList;

// A reply value is read into a field of 256 bytes: at most 255 characters.
inline constexpr size_t kReplyFieldMaxLength = 255;
// Both replies are read into a 1024-byte buffer with its terminator: a longer
// body fails the exchange.
inline constexpr size_t kLoginReplyMaxBytes = 1023;
// MASTERNUM and SLAVENUM beyond this count could not be added anyway.
inline constexpr int kAttachedRecordMax = 30;

// True when a user name, password or session id can stand in the request line
// as a value: no control byte, blank, DEL, and none of "&=?#%". Credentials that
// fail it are refused like a wrong password; a session id that fails it is a
// failed login.
bool IsLoginText(std::string_view text);

// ---- /Login.cgi ------------------------------------------------------------

// "/Login.cgi?Username=<user>&Password=<password>"; nullopt when either text
// fails IsLoginText.
std::optional<CgiRequest> BuildLoginRequest(std::string_view user, std::string_view password);

// The login reply's values; an absent key is nullopt (its destination stays).
struct LoginReplyValues {
    std::optional<std::string> sessionId; // cut to 63 characters
    std::optional<std::string> firmware; // "Firmware-Version=", cut to 255
    std::optional<std::string> productId; // "Product-ID=", cut to 255
    std::optional<std::string> macText; // "MAC-Address=", first 12 characters
    std::optional<std::string> hostName; // "Host-Name=", cut to 255
};
LoginReplyValues ParseLoginReply(std::string_view body);

enum class LoginOutcome {
    LoggedIn, // 200 with a usable session id
    ExchangeFailed, // no exchange, or a status other than 200 (see `status`)
    NoSession, // 200 without "Session-ID=" (an empty body too) or with an unusable id
};

struct LoginResult {
    LoginOutcome outcome = LoginOutcome::ExchangeFailed;
    int status = 0; // the device's status when it answered other than 200; else 0
    LoginReplyValues values;
};

// Clears the session id and sends the login request (command 0) with both
// time-outs `timeoutMs`. Credentials that fail IsLoginText are not sent
// (ExchangeFailed, status 0). The password is never logged.
LoginResult SendLoginRequest(
    std::string_view user, std::string_view password, uint32_t timeoutMs, std::stop_token stop = {});

// Writes the present values: the session id into g_szSessionID, the firmware
// into str_FWVersion, the product into m_strProductID, the MAC text into the
// 12 characters of m_szMacAddress (zero bytes where it is shorter), the host
// name into m_strHostName.
void StoreLoginReply(AppState &app, const LoginReplyValues &values);

// The fifth and sixth MAC bytes when the text is 12 hexadecimal digits.
struct MacMark {
    uint16_t mac1 = 0;
    uint16_t mac2 = 0;
};
std::optional<MacMark> LastMacMark(std::string_view macText);

// ---- /Getdeviceinfo.cgi ----------------------------------------------------

// The "NEWHR" rule, which is also the frame-header form: family A from firmware
// "1046", family B from "1006", family C always; a firmware text that is not
// four characters counts as new enough.
bool UsesNewHeader(ModelFamily family, std::string_view firmware);

// "Selected Channel" made valid for the product: the channel of the start's and
// the re-login's device-info requests. K9P2 above 16, K9P4 above 8, K9P6 above
// 4 become 0; K3T1 0 or above 2 becomes 1; any other product keeps its value.
uint8_t ClampSelectedChannel(std::string_view productId, uint8_t channel);

// The family-A feature-mask read: family A with firmware from "1035" (or a
// firmware text that is not four characters).
bool ReadsFeatureMask(ModelFamily family, std::string_view firmware);

struct DeviceInfoRequestArgs {
    std::string sessionId; // "Cookie", only when not empty
    int32_t resolution = 1; // "RES", "Image Resolution"
    int32_t quality = 0; // "QUA", "Alarm Trigger Quality"
    std::optional<uint8_t> channel; // "CH", re-login only
    bool newHeader = false; // "NEWHR=1", re-login only
};
CgiRequest BuildDeviceInfoRequest(const DeviceInfoRequestArgs &args);

struct AttachedMaster {
    uint8_t address = 0;
    uint8_t type = 0; // 1 already became 11
};
struct AttachedSlave {
    uint8_t address = 0;
    uint8_t type = 0; // 1 already became 11, 11 with protocol 1 became 18
};

// The device-info reply's values (keys without "="); an absent key is nullopt.
struct DeviceInfoValues {
    std::optional<int32_t> lifeTime; // minutes, -1 no limit
    std::optional<int32_t> multiChannel;
    std::optional<int32_t> videoMode; // 0 NTSC, 1 PAL
    std::optional<int32_t> userLevel; // 30 administrator, 20, 10, 0
    std::optional<std::string> bootVersion;
    std::optional<std::string> version2041;
    std::optional<std::string> fpgaVersion;
    std::optional<uint8_t> linkDevice; // the one linked device's type
    std::vector<AttachedMaster> masters; // MASTERNUM records (none with LINKDEVICE), at most 30
    std::optional<int32_t> retr;
    std::vector<AttachedSlave> slaves; // SLAVENUM records, at most 30
};

// Reads the reply. The master records are searched forward, "MID" then
// "MTYPE", each from the item after the previous value; a key that is not
// found keeps the previous record's value (0 for the first). The slave records
// are searched the same way from the start of the reply, "SID", "STYPE",
// "SPROTOCOL" in turn. Counts are taken as 0 to 30.
DeviceInfoValues ParseDeviceInfo(std::string_view body);

// Which values a routine stores: the connect pop-up's worker keeps LIFETIME,
// VIDEOMODE, USERLEVEL and the version texts; the re-login also MULTICH (0
// when absent).
enum class DeviceInfoUse { Worker, ReLogin };
void StoreDeviceInfo(AppState &app, const DeviceInfoValues &values, DeviceInfoUse use);

// Fills the attached-device list (already cleared by the caller): the linked
// device or the masters, then the R.E.T.R. entry and state when `retrApplies`
// and "RETR" is present, then the slaves (channel devices when
// `multiChannel`, else RS485 devices).
void FillAttachedDevices(
    CAttachedDeviceList &list, const DeviceInfoValues &values, bool retrApplies, bool multiChannel);

// Whether the R.E.T.R. step runs: "RETR" present, and for family A with the
// feature-mask read only while feature bit 1 is set.
bool RetrApplies(ModelFamily family, std::string_view firmware, bool hasRetr, bool featureBit1);

// The attached entry made current after the re-login (among the channel
// devices); nullopt keeps the current entry.
std::optional<uint8_t> CurrentChannelDevice(ModelFamily family, bool multiChannel, uint8_t selectedChannel);

struct DeviceInfoResult {
    bool exchanged = false; // the device answered 200
    std::string body; // empty: a failed read for every caller
};

// Sends the request (command 14) with both time-outs `timeoutMs`.
DeviceInfoResult SendDeviceInfoRequest(
    const CgiRequest &request, uint32_t timeoutMs, std::stop_token stop = {});

} // namespace vexlo
