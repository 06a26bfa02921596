/*
 * Turns the unpacked PERI and RS485 configuration sections into attached-device entries, hands
 * them to the list and then picks the current entry; the RS485 path reads the list's current entry
 * before it changes the list, so that choice can follow the entry that was current.
 */
#include "net/attached_device_refresh.h"

#include "net/sys_cfg_sections.h"

#include <vector>

namespace vexlo {
namespace {

// One entry per RS485 channel, rows whose type stays 0 included, each tagged with the caller's
// `kind`.
std::vector<AttachedDeviceEntry> Rs485Entries(
    const std::array<uint8_t, kSysCfgRS485Bytes> &rs485, uint16_t kind)
{
    const SysCfgRS485 rs = SysCfgRS485::Unpack(rs485);
    std::vector<AttachedDeviceEntry> entries;
    for (size_t i = 0; i < SysCfgRS485::kChannels; ++i) {
        uint8_t type = 0;
        // Only kind 1 gives a device type; within it protocol 1 picks the Pelco type, any other
        // protocol the plain PTZ type.
        if (rs.kinds[i] == 1)
            type = rs.protocols[i] == 1 ? kTypeRs485PtzPelco : kTypeRs485Ptz;
        entries.push_back({static_cast<int32_t>(rs.bauds[i]), rs.ids[i], type, kind});
    }
    return entries;
}

} // namespace

void RefreshDevicesFromPeri(
    CAttachedDeviceList &list, const std::array<uint8_t, kSysCfgPERIBytes> &peri, uint8_t currentChannel)
{
    const SysCfgPERI p = SysCfgPERI::Unpack(peri);
    list.RebuildFrom({{static_cast<int32_t>(p.baud1), p.id1, p.model1, ADF_CHANNEL_DEVICE},
        {static_cast<int32_t>(p.baud2), p.id2, p.model2, ADF_CHANNEL_DEVICE}});
    // `currentChannel` 1 makes index 0 current; any other value, 0 included, makes index 1
    // current.
    list.MakeCurrent(ADF_CHANNEL_DEVICE, currentChannel == 1 ? 0 : 1);
}

bool RefreshDevicesFromRs485(
    CAttachedDeviceList &list, const std::array<uint8_t, kSysCfgRS485Bytes> &rs485, bool multiChannel)
{
    // Read before the list is rebuilt, because the choice made afterwards depends on what was
    // current before.
    const bool wasChannelDevice = list.IsCurrentChannelDevice() != 0;
    const uint8_t position = list.GetIndexInKind();
    if (multiChannel) {
        // A leading entry with baud 0 and address 0, keeping the type of channel device 0; the
        // RS485 rows follow it.
        std::vector<AttachedDeviceEntry> entries {{0, 0, list.GetChannelDeviceType(0), ADF_CHANNEL_DEVICE}};
        for (const AttachedDeviceEntry &e : Rs485Entries(rs485, ADF_CHANNEL_DEVICE))
            entries.push_back(e);
        list.RebuildFrom(entries);
        list.MakeCurrent(ADF_CHANNEL_DEVICE, position);
        return false;
    }
    list.KeepChannelDevices();
    for (const AttachedDeviceEntry &e : Rs485Entries(rs485, ADF_RS485_DEVICE))
        list.AddDevice(e.iBaudRate, e.byAddress, e.byDeviceType, e.wKindFlags);
    if (wasChannelDevice)
        return false;
    // Reached only when an RS485 device was current, so `position` is its index among the RS485
    // devices.
    const uint8_t type = list.GetPeripheralDeviceType(position);
    if (type == kTypeRs485Ptz || type == kTypeRs485PtzPelco) {
        list.MakeCurrent(ADF_RS485_DEVICE, position);
        return false;
    }
    // The only path that returns true.
    list.MakeCurrent(ADF_CHANNEL_DEVICE, 0);
    return true;
}

} // namespace vexlo
