/*
 * Turns the login and device-info exchanges into plain values and back. Each request is built as a
 * CgiRequest and sent through ExchangeForText, which returns the body as text. KeyValueReply then
 * splits the reply into items, and the parsers copy them into optional fields. The store functions
 * copy only the present fields into AppState, and the identity texts are written under
 * DeviceIdentityMutex. The device-info side runs ParseDeviceInfo, then FillAttachedDevices, which
 * reads the master, slave and R.E.T.R. values it produced.
 */
#include "net/login_exchange.h"

#include "core/app_state.h"
#include "core/attached_device_list.h"
#include "net/cgi_channel.h"
#include "net/cgi_reply.h"

#include <algorithm>
#include <array>
#include <utility>

namespace vexlo {
namespace {

// Twelve characters are six bytes written as two digits each.
constexpr size_t kMacTextLength = 12;
// The type a raw attached type of 1 becomes; kPtzPelcoType is what type 11 with protocol 1 becomes
// in the slave records.
constexpr uint8_t kPtzSlaveType = 11;
constexpr uint8_t kPtzPelcoType = 18;

// substr clamps to the text, so a shorter text comes back whole, while a 300-character value with
// limit 255 keeps its first 255.
std::string Bounded(std::string_view text, size_t maxLength)
{
    return std::string(text.substr(0, maxLength));
}

// nullopt (key absent) is kept apart from an empty value, so the store functions leave the
// destination unchanged only when the key is missing.
std::optional<std::string> FindBounded(const KeyValueReply &reply, std::string_view key, size_t maxLength)
{
    const auto value = reply.Find(key);
    if (!value)
        return std::nullopt;
    return Bounded(*value, maxLength);
}

std::optional<int32_t> FindInt(const KeyValueReply &reply, std::string_view key)
{
    const auto value = reply.Find(key);
    if (!value)
        return std::nullopt;
    return LeadingInt(*value);
}

using Items = std::vector<std::pair<std::string, std::string>>;

// Searches `key` from item `from` on; when found, `value` takes its number and
// `from` moves past it; otherwise both stay.
void ReadForward(const Items &items, size_t &from, std::string_view key, int32_t &value)
{
    // The cursor is shared between keys, so a record's keys must appear in the searched order.
    // Example: MID=3, MTYPE=1, MID=5 gives MID at item 0 (from becomes 1), MTYPE at item 1 (from
    // 2), and the next MID at item 2.
    for (size_t i = from; i < items.size(); ++i) {
        if (items[i].first == key) {
            value = LeadingInt(items[i].second);
            from = i + 1;
            return;
        }
    }
}

int RecordCount(const KeyValueReply &reply, std::string_view key)
{
    // An absent or negative count gives 0; a count of 40 gives 30.
    return std::clamp(reply.GetInt(key, 0), 0, kAttachedRecordMax);
}

uint8_t MapPtzType(int32_t type)
{
    // Other values are cut to their low byte by the cast, so 300 becomes 44.
    return type == 1 ? kPtzSlaveType : static_cast<uint8_t>(type);
}

// One exchange of `command` with a text reply of at most kLoginReplyMaxBytes:
// the body up to its first zero byte, as the device's replies are read, or
// nullopt when the exchange failed (`status`, when given, then holds the
// status of a reply other than 200).
std::optional<std::string> ExchangeForText(
    uint8_t command, const CgiRequest &request, int *status, uint32_t timeoutMs, std::stop_token stop)
{
    std::array<uint8_t, kLoginReplyMaxBytes> buffer {};
    size_t length = 0;
    if (!TruneSendCommand(command, request.GetRequestBuffer(), nullptr, 0, status, buffer, &length, timeoutMs,
            timeoutMs, stop))
        return std::nullopt;
    // The body is cut at its first zero byte; with no zero byte, all `length` bytes are kept.
    const std::string_view body(reinterpret_cast<const char *>(buffer.data()), length);
    return std::string(body.substr(0, body.find('\0')));
}

} // namespace

bool IsLoginText(std::string_view text)
{
    // '=' is refused on top of the request-line rule because it would split the name=value pair.
    return IsRequestLineText(text) && text.find('=') == std::string_view::npos;
}

std::optional<CgiRequest> BuildLoginRequest(std::string_view user, std::string_view password)
{
    // Either text failing means nothing is built, so such a password never reaches a request line.
    if (!IsLoginText(user) || !IsLoginText(password))
        return std::nullopt;
    CgiRequest request(kCgiLogin);
    request.AddParam("Username", user);
    request.AddParam("Password", password);
    return request;
}

LoginReplyValues ParseLoginReply(std::string_view body)
{
    const KeyValueReply reply(body);
    LoginReplyValues values;
    values.sessionId = FindBounded(reply, "Session-ID=", kSessionIdMaxLength);
    values.firmware = FindBounded(reply, "Firmware-Version=", kReplyFieldMaxLength);
    values.productId = FindBounded(reply, "Product-ID=", kReplyFieldMaxLength);
    values.macText = FindBounded(reply, "MAC-Address=", kMacTextLength);
    values.hostName = FindBounded(reply, "Host-Name=", kReplyFieldMaxLength);
    return values;
}

LoginResult SendLoginRequest(
    std::string_view user, std::string_view password, uint32_t timeoutMs, std::stop_token stop)
{
    // Cleared before any check, so every failure path, refused credentials included, leaves no
    // session id from an earlier login.
    g_szSessionID.Clear();
    LoginResult result;
    const std::optional<CgiRequest> request = BuildLoginRequest(user, password);
    if (!request)
        return result;
    int status = 0;
    const std::optional<std::string> body = ExchangeForText(kCgiLogin, *request, &status, timeoutMs, stop);
    if (!body) {
        // `status` is copied only on failure; a successful exchange leaves result.status at 0.
        result.status = status;
        return result;
    }
    result.values = ParseLoginReply(*body);
    const auto &id = result.values.sessionId;
    // The values are parsed and returned for NoSession too, so callers still get the identity
    // texts.
    result.outcome = id && IsLoginText(*id) ? LoginOutcome::LoggedIn : LoginOutcome::NoSession;
    return result;
}

void StoreLoginReply(AppState &app, const LoginReplyValues &values)
{
    // The session id goes through its own Set, outside the identity lock; the remaining fields are
    // written under DeviceIdentityMutex.
    if (values.sessionId)
        g_szSessionID.Set(*values.sessionId);
    std::lock_guard lock(DeviceIdentityMutex());
    if (values.firmware)
        app.str_FWVersion = *values.firmware;
    if (values.productId)
        app.m_strProductID = *values.productId;
    if (values.macText) {
        // Zero-filled first, so a shorter MAC text leaves none of the previous address behind;
        // copy_n never writes past the array.
        app.m_szMacAddress.fill('\0');
        std::copy_n(values.macText->begin(), std::min(values.macText->size(), app.m_szMacAddress.size()),
            app.m_szMacAddress.begin());
    }
    if (values.hostName)
        app.m_strHostName = *values.hostName;
}

std::optional<MacMark> LastMacMark(std::string_view macText)
{
    std::array<uint8_t, 6> bytes {};
    if (!MacTextToBytes(macText, bytes))
        return std::nullopt;
    // For "001122334455" this gives 0x44 and 0x55.
    return MacMark {bytes[4], bytes[5]};
}

bool UsesNewHeader(ModelFamily family, std::string_view firmware)
{
    // Any CompareVersion result other than 2 counts as new enough; families other than A, B and C
    // never use the new header.
    switch (family) {
    case ModelFamily::A:
        return CompareVersion("1046", firmware) != 2;
    case ModelFamily::B:
        return CompareVersion("1006", firmware) != 2;
    case ModelFamily::C:
        return true;
    default:
        return false;
    }
}

uint8_t ClampSelectedChannel(std::string_view productId, uint8_t channel)
{
    // Example: channel 9 on K9P4 becomes 0, while on K9P2 it stays 9.
    if (productId == "K9P2")
        return channel > 16 ? 0 : channel;
    if (productId == "K9P4")
        return channel > 8 ? 0 : channel;
    if (productId == "K9P6")
        return channel > 4 ? 0 : channel;
    if (productId == "K3T1")
        return channel == 0 || channel > 2 ? 1 : channel;
    return channel;
}

bool ReadsFeatureMask(ModelFamily family, std::string_view firmware)
{
    return family == ModelFamily::A && CompareVersion("1035", firmware) != 2;
}

CgiRequest BuildDeviceInfoRequest(const DeviceInfoRequestArgs &args)
{
    CgiRequest request(kCgiGetdeviceinfo);
    // With no session id the parameter is left out rather than sent empty.
    if (!args.sessionId.empty())
        request.AddParam("Cookie", args.sessionId);
    request.AddIntParam("RES", args.resolution);
    request.AddIntParam("QUA", args.quality);
    if (args.channel)
        request.AddIntParam("CH", *args.channel);
    if (args.newHeader)
        request.AddIntParam("NEWHR", 1);
    return request;
}

DeviceInfoValues ParseDeviceInfo(std::string_view body)
{
    const KeyValueReply reply(body);
    DeviceInfoValues values;
    values.lifeTime = FindInt(reply, "LIFETIME");
    values.multiChannel = FindInt(reply, "MULTICH");
    values.videoMode = FindInt(reply, "VIDEOMODE");
    values.userLevel = FindInt(reply, "USERLEVEL");
    values.bootVersion = FindBounded(reply, "Boot-Version", kReplyFieldMaxLength);
    values.version2041 = FindBounded(reply, "2041-Version", kReplyFieldMaxLength);
    values.fpgaVersion = FindBounded(reply, "FPGA-Version", kReplyFieldMaxLength);
    values.retr = FindInt(reply, "RETR");

    const Items &items = reply.Items();
    // A LINKDEVICE key replaces the master records, so `masters` stays empty.
    if (const auto link = FindInt(reply, "LINKDEVICE")) {
        values.linkDevice = static_cast<uint8_t>(*link);
    } else {
        size_t from = 0;
        int32_t address = 0;
        int32_t type = 0;
        // MASTERNUM sets the record count, not the number of MID keys found; once the keys run
        // out, later records repeat the last address and type.
        for (int n = RecordCount(reply, "MASTERNUM"); n > 0; --n) {
            ReadForward(items, from, "MID", address);
            ReadForward(items, from, "MTYPE", type);
            type = MapPtzType(type);
            values.masters.push_back({static_cast<uint8_t>(address), static_cast<uint8_t>(type)});
        }
    }

    // The slave search starts again at item 0 with its own variables, so master values never carry
    // into the slaves.
    size_t from = 0;
    int32_t address = 0;
    int32_t type = 0;
    int32_t protocol = 0;
    for (int n = RecordCount(reply, "SLAVENUM"); n > 0; --n) {
        ReadForward(items, from, "SID", address);
        ReadForward(items, from, "STYPE", type);
        ReadForward(items, from, "SPROTOCOL", protocol);
        type = MapPtzType(type);
        // Checked after MapPtzType, so a raw type 1 with protocol 1 also ends as 18. `protocol`
        // carries over between records like the other values.
        if (type == kPtzSlaveType && protocol == 1)
            type = kPtzPelcoType;
        values.slaves.push_back({static_cast<uint8_t>(address), static_cast<uint8_t>(type)});
    }
    return values;
}

void StoreDeviceInfo(AppState &app, const DeviceInfoValues &values, DeviceInfoUse use)
{
    if (values.lifeTime)
        app.m_iLifeTime = *values.lifeTime;
    // MULTICH is written only on the re-login, and there an absent key stores 0.
    if (use == DeviceInfoUse::ReLogin)
        app.m_bMultiChannel = static_cast<uint8_t>(values.multiChannel.value_or(0));
    if (values.videoMode)
        app.m_byVideoMode = static_cast<uint8_t>(*values.videoMode);
    if (values.userLevel)
        app.w_UserLevel = static_cast<uint16_t>(*values.userLevel);
    // Only the version texts are written under the lock; the numeric fields are set before it.
    std::lock_guard lock(DeviceIdentityMutex());
    if (values.bootVersion)
        app.str_BootVersion = *values.bootVersion;
    if (values.version2041)
        app.str_2041Version = *values.version2041;
    if (values.fpgaVersion)
        app.str_FPGAVersion = *values.fpgaVersion;
}

void FillAttachedDevices(
    CAttachedDeviceList &list, const DeviceInfoValues &values, bool retrApplies, bool multiChannel)
{
    // Holds the linked device's type, or the last master's type, or 0 when there is neither; it
    // chooses the R.E.T.R. entry below.
    uint8_t lastType = 0;
    if (values.linkDevice) {
        lastType = *values.linkDevice;
        list.AddDevice(0, 0, lastType, ADF_CHANNEL_DEVICE);
    } else {
        for (const AttachedMaster &master : values.masters) {
            list.AddDevice(2400, master.address, master.type, ADF_CHANNEL_DEVICE);
            lastType = master.type;
        }
    }
    if (retrApplies && values.retr) {
        // With R.E.T.R. the unit itself is shown as the recorder behind it.
        list.Reset();
        switch (lastType) {
        case 14:
            list.AddDevice(0, 0, 19, ADF_CHANNEL_DEVICE);
            break;
        case 20:
            list.AddDevice(0, 0, 22, ADF_CHANNEL_DEVICE);
            break;
        case 21:
            list.AddDevice(0, 0, 23, ADF_CHANNEL_DEVICE);
            break;
        default:
            break;
        }
        list.SetRetrState(static_cast<uint8_t>(*values.retr));
    }
    // The slaves are added after the reset, so the R.E.T.R. step never removes them.
    for (const AttachedSlave &slave : values.slaves)
        list.AddDevice(2400, slave.address, slave.type, multiChannel ? ADF_CHANNEL_DEVICE : ADF_RS485_DEVICE);
}

bool RetrApplies(ModelFamily family, std::string_view firmware, bool hasRetr, bool featureBit1)
{
    if (!hasRetr)
        return false;
    // Outside the feature-mask read, the presence of RETR is enough.
    return ReadsFeatureMask(family, firmware) ? featureBit1 : true;
}

std::optional<uint8_t> CurrentChannelDevice(ModelFamily family, bool multiChannel, uint8_t selectedChannel)
{
    switch (family) {
    case ModelFamily::A:
        return multiChannel ? selectedChannel : uint8_t {0};
    case ModelFamily::B:
        // Family B: selected channel 1 picks entry 0, and any other channel picks entry 1.
        return selectedChannel == 1 ? uint8_t {0} : uint8_t {1};
    case ModelFamily::C:
    case ModelFamily::D:
        return uint8_t {0};
    default:
        return std::nullopt;
    }
}

DeviceInfoResult SendDeviceInfoRequest(const CgiRequest &request, uint32_t timeoutMs, std::stop_token stop)
{
    DeviceInfoResult result;
    // An invalid request is never sent; the result stays not exchanged with an empty body.
    if (!request.IsValid())
        return result;
    std::optional<std::string> body = ExchangeForText(kCgiGetdeviceinfo, request, nullptr, timeoutMs, stop);
    if (!body)
        return result;
    // Set even when the body is empty, which every caller treats as a failed read.
    result.exchanged = true;
    result.body = std::move(*body);
    return result;
}

} // namespace vexlo
