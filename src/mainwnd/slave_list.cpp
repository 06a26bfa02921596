#include "mainwnd/slave_list.h"

#include "core/app_state.h"
#include "core/helpers.h"
#include "core/notifier.h"
#include "net/cgi_channel.h"
#include "net/cgi_request.h"
#include "net/login_exchange.h"
#include "platform/timings.h"

#include <array>

namespace vexlo {

std::vector<AttachedDeviceEntry> SlaveListEntries(uint8_t deviceType, std::string_view reply)
{
    std::vector<AttachedDeviceEntry> entries{{0, 0, deviceType, ADF_CHANNEL_DEVICE}};
    // The reply's slave records are read as the device info's are.
    for (const AttachedSlave &slave : ParseDeviceInfo(reply).slaves) {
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
    CgiRequest request(kCgiPTZReset);
    if (const std::string sid = g_szSessionID.Get(); !sid.empty())
        request.AddParam("Cookie", sid);
    std::array<uint8_t, kLoginReplyMaxBytes> reply{};
    size_t length = 0;
    const uint32_t timeoutMs = Ms(Timing::CommandTimeout);
    if (!TruneSendCommand(kCgiPTZReset, request.GetRequestBuffer(), nullptr, 0, nullptr, reply, &length, timeoutMs,
                          timeoutMs, stop)) {
        if (!stop.stop_requested())
            ShowTextId(kSlaveMsgSendFailed);
        return 0;
    }
    CAttachedDeviceList &devices = g_lpApp->C_ControlD;
    const std::string_view text(reinterpret_cast<const char *>(reply.data()), length);
    devices.RebuildFrom(SlaveListEntries(devices.GetChannelDeviceType(0), text.substr(0, text.find('\0'))));
    return 1;
}

} // namespace vexlo
