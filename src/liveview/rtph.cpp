/*
 * Converts between the frame headers' packed 32-bit date-time and DeviceTime by shifting and
 * masking each field, with the year kept as a six-bit offset from 2000.
 */
#include "liveview/rtph.h"

namespace vexlo {

DeviceTime UnpackDeviceTime(uint32_t v)
{
    DeviceTime t;
    t.wYear = static_cast<uint16_t>(2000 + (v >> 26));
    t.byMonth = static_cast<uint8_t>((v >> 22) & 0x0F);
    t.byDay = static_cast<uint8_t>((v >> 17) & 0x1F);
    t.byHour = static_cast<uint8_t>((v >> 12) & 0x1F);
    t.byMinute = static_cast<uint8_t>((v >> 6) & 0x3F);
    t.bySecond = static_cast<uint8_t>(v & 0x3F);
    return t;
}

uint32_t PackDeviceTime(const DeviceTime &t)
{
    // Each field is masked before its shift, so a value too wide cannot spill into its neighbour:
    // year 2070 packs as 6 and unpacks as 2006.
    return (static_cast<uint32_t>((t.wYear - 2000) & 0x3F) << 26) | (static_cast<uint32_t>(t.byMonth & 0x0F) << 22) |
           (static_cast<uint32_t>(t.byDay & 0x1F) << 17) | (static_cast<uint32_t>(t.byHour & 0x1F) << 12) |
           (static_cast<uint32_t>(t.byMinute & 0x3F) << 6) | static_cast<uint32_t>(t.bySecond & 0x3F);
}

} // namespace vexlo
