/*
 * Reads the recorder's PTZ slave report and rebuilds the attached-device list from it.
 * RefreshSlaveList sends the request through SendPtzReset. ParseSlaveReport turns the key-value
 * reply into AttachedSlave records, and SlaveListEntries puts the recorder's own entry in front of
 * them. A report that cannot be read leaves the list as it was, because RebuildFrom receives only
 * a fully parsed report.
 */
#include "mainwnd/slave_list.h"

#include "core/app_state.h"
#include "core/helpers.h"
#include "core/notifier.h"
#include "mainwnd/core/device_type_table.h"
#include "net/cgi_channel.h"
#include "net/cgi_command.h"
#include "net/cgi_reply.h"

#include <algorithm>

namespace vexlo {

namespace {

using Items = std::vector<std::pair<std::string, std::string>>;

// A value of plain decimal digits (blanks around them allowed) that fits
// `max`; nullopt for anything else.
std::optional<int> Number(std::string_view text, int max)
{
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    // At most nine digits keep the running value below 10^9, so the loop cannot overflow an int
    // before the `max` check. "1234567890" is refused by its length alone.
    if (text.empty() || text.size() > 9 || !std::all_of(text.begin(), text.end(), [](char c) {
            return c >= '0' && c <= '9';
        }))
        return std::nullopt;
    int value = 0;
    for (char c : text)
        value = value * 10 + (c - '0');
    if (value > max)
        return std::nullopt;
    return value;
}

// The item of `key` from `from` on; `from` moves past it. nullopt when there is none.
std::optional<std::string_view> Next(const Items &items, size_t &from, std::string_view key)
{
    // Searching forward from `from` takes repeated keys in order. With SID=3;STYPE=1;SID=4, the
    // first SID call leaves `from` at 1, STYPE moves it to 2, and the next SID call finds 4.
    for (size_t i = from; i < items.size(); ++i) {
        if (items[i].first == key) {
            from = i + 1;
            return std::string_view(items[i].second);
        }
    }
    return std::nullopt;
}

constexpr int kStypePtzSlave = 1;
constexpr int kProtocolPelco = 1;
constexpr int kLargestCount = 999999999;

} // namespace

std::optional<std::vector<AttachedSlave>> ParseSlaveReport(std::string_view reply)
{
    const KeyValueReply items(reply);
    std::vector<AttachedSlave> slaves;
    const std::optional<std::string> count = items.Find("SLAVENUM");
    // A missing SLAVENUM counts as an empty report, not a malformed one, so the list becomes the
    // recorder alone.
    if (!count)
        return slaves;
    const std::optional<int> n = Number(*count, kLargestCount);
    if (!n)
        return std::nullopt;
    size_t from = 0;
    // A count of 40 still reads at most kSlaveReportMax records. A count larger than the records
    // present ends at the first missing key instead.
    for (int i = 0; i < std::min(*n, kSlaveReportMax); ++i) {
        const auto sidText = Next(items.Items(), from, "SID");
        if (!sidText)
            break;
        const auto typeText = Next(items.Items(), from, "STYPE");
        if (!typeText)
            break;
        const auto protocolText = Next(items.Items(), from, "SPROTOCOL");
        if (!protocolText)
            break;
        const std::optional<int> sid = Number(*sidText, 255);
        const std::optional<int> stype = Number(*typeText, kDeviceTypeCount - 1);
        const std::optional<int> protocol = Number(*protocolText, kLargestCount);
        // One unreadable number refuses the whole report, even after earlier records have been
        // read.
        if (!sid || !stype || !protocol)
            return std::nullopt;
        // Only STYPE 1 is remapped. Any other value is kept as the device type and is already
        // bounded by kDeviceTypeCount - 1.
        uint8_t type = *stype == kStypePtzSlave ? kTypePtzSlave : static_cast<uint8_t>(*stype);
        if (type == kTypePtzSlave && *protocol == kProtocolPelco)
            type = kTypePtzPelco;
        slaves.push_back({static_cast<uint8_t>(*sid), type});
    }
    return slaves;
}

std::optional<std::string> SendPtzReset(std::stop_token stop)
{
    std::vector<uint8_t> reply(kCommandBufferBytes);
    size_t length = 0;
    if (!SendSessionCommand(SessionCgiRequest(kCgiPTZReset, g_szSessionID.Get()), reply, &length, stop))
        return std::nullopt;
    // The length is capped at the buffer size before the bytes are copied into text.
    const std::string text(reinterpret_cast<const char *>(reply.data()), std::min(length, reply.size()));
    // The device's text ends at its first zero byte.
    return text.substr(0, text.find('\0'));
}

std::optional<std::vector<AttachedSlave>> RequestSlaveReport(std::stop_token stop)
{
    const std::optional<std::string> reply = SendPtzReset(stop);
    if (!reply)
        return std::nullopt;
    return ParseSlaveReport(*reply);
}

std::vector<AttachedDeviceEntry> SlaveListEntries(uint8_t deviceType, const std::vector<AttachedSlave> &slaves)
{
    // The first entry is the recorder with address 0 and its own type. Each slave follows at 2400
    // with its SID as the address, and the loop stops once kAttachedDeviceMax entries exist.
    std::vector<AttachedDeviceEntry> entries{{0, 0, deviceType, ADF_CHANNEL_DEVICE}};
    for (const AttachedSlave &slave : slaves) {
        if (entries.size() >= kAttachedDeviceMax)
            break;
        entries.push_back({2400, slave.address, slave.type, ADF_CHANNEL_DEVICE});
    }
    return entries;
}

int RefreshSlaveList(std::stop_token stop)
{
    if (!g_lpApp || !IsModelFamilyA() || !IsMultiChannelDevice())
        return 1;
    const std::optional<std::vector<AttachedSlave>> slaves = RequestSlaveReport(stop);
    if (!slaves) {
        // A cancelled request is not reported as a send failure. In both cases 0 is returned and
        // the current list is kept.
        if (!stop.stop_requested())
            ShowTextId(kSlaveMsgSendFailed);
        return 0;
    }
    CAttachedDeviceList &devices = g_lpApp->C_ControlD;
    devices.RebuildFrom(SlaveListEntries(devices.GetChannelDeviceType(0), *slaves));
    return 1;
}

} // namespace vexlo
