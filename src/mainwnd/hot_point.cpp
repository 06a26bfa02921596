/*
 * Turns a click in the live picture into a cell of a 16 x 12 grid and its zone byte, and works out
 * where the frame drawer marks the click. It also builds the RS485 body for the current PTZ type,
 * picks the request's key flags, decides the hot-point mode, and sends the request. The zone from
 * HotPointZoneOf goes into HotPointBody. That body is sent by SendRs485Request together with the
 * text from HotPointRequest. HotPointMarker uses only the click and the rectangles.
 */
#include "mainwnd/hot_point.h"

#include "mainwnd/core/device_type_table.h"
#include "net/cgi_channel.h"
#include "net/cgi_request.h"
#include "platform/timings.h"

namespace vexlo {

namespace {

// Type 8 takes the short body without a rank byte.
constexpr uint8_t kTypePtz = 8;

// How many of the boundaries first + k * cell (k = 1, 2, ...) lie below `v`,
// at most `cells`; the count of the last partial strip is taken as the last cell.
uint8_t CellOf(int first, int cell, int cells, int v)
{
    int count = 0;
    // With left 0 and width 700 the cell is 43 wide. At x 600 the count stops at 13, because 14 *
    // 43 = 602 is not below 600.
    while (count < cells && first + (count + 1) * cell < v)
        ++count;
    // At x 690 all 16 boundaries lie below x, so the count reaches 16 and is clamped to 15. An
    // area narrower than 16 pixels has cell 0, and every inside click falls to the last cell.
    return static_cast<uint8_t>(count < cells ? count : cells - 1);
}

} // namespace

std::optional<HotPointZone> HotPointZoneOf(const HotPointRect &area, bool fullScreen, int x, int y)
{
    const int margin = fullScreen ? kHotPointFullScreenMargin : 0;
    // A click exactly on an edge, or within the margin in full screen, counts as outside.
    if (x <= area.left + margin || x >= area.right - margin || y <= area.top + margin || y >= area.bottom - margin)
        return std::nullopt;
    HotPointZone zone;
    zone.column = CellOf(area.left, area.Width() / kHotPointColumns, kHotPointColumns, x);
    zone.row = CellOf(area.top, area.Height() / kHotPointRows, kHotPointRows, y);
    // Column 13 and row 5 give zone 0x5D.
    zone.zone = static_cast<uint8_t>((zone.column & 0x0F) | ((zone.row & 0x0F) << 4));
    return zone;
}

HotPointMark HotPointMarker(const HotPointRect &video, const HotPointRect &workArea, bool fullScreen,
                            uint8_t sizeIndex, int x, int y)
{
    int mx = x - video.left;
    int my = y - video.top;
    if (fullScreen) {
        // A 1920-wide work area and a 704-wide video map x 960 to 352; the division truncates.
        mx = workArea.Width() > 0 ? (x - workArea.left) * video.Width() / workArea.Width() : 0;
        my = workArea.Height() > 0 ? (y - workArea.top) * video.Height() / workArea.Height() : 0;
    }
    // An offset of 352 becomes 320.
    if (sizeIndex == 6 || sizeIndex == 7)
        mx = mx * 320 / 352;
    return HotPointMark{static_cast<uint16_t>(mx), static_cast<uint16_t>(my)};
}

std::optional<Rs485Body> HotPointBody(uint8_t deviceType, uint8_t address, uint8_t rank, uint8_t zone)
{
    Rs485Body body;
    if (deviceType == kTypePtz) {
        const uint8_t bytes[] = {0x05, 0xD0, address, 0x52, zone, 0x00, 0x01, 0x32};
        std::copy(std::begin(bytes), std::end(bytes), body.bytes.begin());
        body.length = sizeof bytes;
        return body;
    }
    if (deviceType == kTypePtzSlave || deviceType == kTypePtzPelco || deviceType == kTypePtzPelcoD) {
        // The sum covers bytes 1-5 and keeps the low byte. With A 1, R 0 and Z 0x5D the total is
        // 0x180, so S is 0x80.
        const uint8_t sum = static_cast<uint8_t>(0xD0 + address + rank + 0x52 + zone);
        const uint8_t bytes[] = {0x07, 0xD0, address, rank, 0x52, zone, 0x00, sum, 0x01, 0x32};
        std::copy(std::begin(bytes), std::end(bytes), body.bytes.begin());
        body.length = sizeof bytes;
        return body;
    }
    return std::nullopt;
}

std::string HotPointRequest(Rs485Target target)
{
    // The remote keys' query, without a key's own flags; where the keys would
    // name PELCO for a channel device of type 25 too, the hot point does not.
    const bool channelDevice = !(target.family == ModelFamily::A && target.multiChannel) &&
                               target.devices.CurrentIsChannelDevice();
    const bool busFamily =
        target.family == ModelFamily::B || target.family == ModelFamily::C || target.family == ModelFamily::D;
    // The flags the target carried in are replaced. Only this copy changes, because the target is
    // taken by value.
    target.flags = channelDevice && busFamily && target.devices.LastChannelDeviceType() == kTypePtzPelcoD
                       ? BDF_NO_PELCO
                       : 0;
    return BuildRs485Request(target);
}

uint8_t HotPointModeFor(uint8_t deviceType, ModelFamily family, std::string_view firmware, bool featureBit2)
{
    const bool ptz = deviceType == kTypePtzSlave || deviceType == kTypePtzPelco;
    // On family A, unless CompareVersion returns 2, types 11 and 18 give mode 2 only while feature
    // bit 2 is set.
    if (family == ModelFamily::A && CompareVersion("1035", firmware) != 2)
        return ptz && featureBit2 ? 2 : 1;
    return ptz ? 2 : 1;
}

int SendRs485Request(const std::string &request, const uint8_t *body, size_t length)
{
    const uint32_t timeoutMs = Ms(Timing::CommandTimeout);
    // Both time-outs use the same value, and TruneSendCommand's result is returned unchanged.
    return TruneSendCommand(kCgiRS485Cmd, request, body, length, nullptr, {}, nullptr, timeoutMs, timeoutMs);
}

} // namespace vexlo
