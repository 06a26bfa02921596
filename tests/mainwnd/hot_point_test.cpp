// The PTZ hot point's decisions: the cell of a click, the marker, the body and
// the request of each device kind.
#include "mainwnd/hot_point.h"

#include "mainwnd/core/button_descriptor.h"
#include "support/hex_text.h"

#include <gtest/gtest.h>

#include <string>

using namespace vexlo;

namespace {

// Spells out only the first length bytes, so room past the body is never compared.
std::string Hex(const Rs485Body &body)
{
    return test::Hex(body.bytes.data(), body.length);
}

constexpr HotPointRect kVideo{42, 96, 682, 552}; // cells of 40 x 38

TEST(HotPointZone, CellsEdgesAndTheLastPartialStrip)
{
    struct Case {
        const char *name;
        HotPointRect area;
        bool fullScreen;
        int x, y;
        int column, row; // -1: ignored
        int zone;
    } cases[] = {
        {"first cell", kVideo, false, 43, 97, 0, 0, 0x00},
        {"last cell", kVideo, false, 681, 551, 15, 11, 0xBF},
        {"on a boundary: still the cell before", kVideo, false, 82, 134, 0, 0, 0x00},
        {"just past it", kVideo, false, 83, 135, 1, 1, 0x11},
        {"middle", kVideo, false, 362, 324, 7, 5, 0x57},
        {"left edge", kVideo, false, 42, 300, -1, -1, 0},
        {"top edge", kVideo, false, 300, 96, -1, -1, 0},
        {"right edge", kVideo, false, 682, 300, -1, -1, 0},
        {"bottom edge", kVideo, false, 300, 552, -1, -1, 0},
        // 650 x 490: cells of 40 x 40 leave a strip of 10 on the right and
        // bottom; a click there counts to column 15 and row 11.
        {"partial strip", {0, 0, 650, 490}, false, 645, 485, 15, 11, 0xBF},
        {"full screen: inside the margin", {0, 0, 1280, 1024}, true, 8, 500, -1, -1, 0},
        {"full screen: first column", {0, 0, 1280, 1024}, true, 9, 500, 0, 5, 0x50},
        {"full screen: last column", {0, 0, 1280, 1024}, true, 1271, 1015, 15, 11, 0xBF},
        {"full screen: right margin", {0, 0, 1280, 1024}, true, 1272, 500, -1, -1, 0},
        {"an area smaller than the grid", {0, 0, 10, 10}, false, 5, 5, 15, 11, 0xBF},
    };
    // The video area of 640 x 456 splits into 16 columns of 40 and 12 rows of 38, and the cases
    // fit zone = row * 16 + column. For example, (362, 324) lies 320 and 228 past the corner; a
    // pixel on a boundary belongs to the cell before, so this gives column 7, row 5 and zone 0x57.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // In full screen the cases leave x 8 and 1272 outside the grid, while 9 and 1271 fall in
        // columns 0 and 15. An area too small for the grid puts an inside click in the last cell.
        const auto zone = HotPointZoneOf(c.area, c.fullScreen, c.x, c.y);
        if (c.column < 0) {
            // A click on any edge of the area, or in the full-screen margin, gives no zone.
            EXPECT_FALSE(zone);
            continue;
        }
        ASSERT_TRUE(zone);
        EXPECT_EQ(zone->column, c.column);
        EXPECT_EQ(zone->row, c.row);
        EXPECT_EQ(zone->zone, c.zone);
    }
}

TEST(HotPointMarker, WindowedFullScreenAndTheNarrowSizes)
{
    const HotPointRect work{0, 0, 1280, 1024};
    struct Case {
        const char *name;
        HotPointRect workArea;
        bool fullScreen;
        uint8_t sizeIndex;
        int x, y;
        int markX, markY;
    } cases[] = {
        {"windowed", work, false, 0, 43, 97, 1, 1},
        {"size 6: 352 pixels become 320", work, false, 6, 42 + 352, 100, 320, 4},
        {"size 7 likewise", work, false, 7, 42 + 176, 100, 160, 4},
        {"full screen: scaled to the video", work, true, 0, 640, 512, 320, 228},
        {"full screen on an empty work area", {0, 0, 0, 0}, true, 0, 640, 512, 0, 0},
    };
    // The mark is the click's offset from the video corner, so (43, 97) gives (1, 1). Sizes 6 and
    // 7 scale x by 320/352, turning 352 into 320 and 176 into 160. Full screen scales the work
    // area to the 640 x 456 video: (640, 512) on 1280 x 1024 gives 640 * 640 / 1280 = 320 and 512
    // * 456 / 1024 = 228. An empty work area gives (0, 0).
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const HotPointMark mark = HotPointMarker(kVideo, c.workArea, c.fullScreen, c.sizeIndex, c.x, c.y);
        EXPECT_EQ(mark.x, c.markX);
        EXPECT_EQ(mark.y, c.markY);
    }
}

TEST(HotPointBody, BytesByDeviceType)
{
    struct Case {
        uint8_t type;
        uint8_t address, rank, zone;
        const char *body; // nullptr: none
    } cases[] = {
        {11, 3, 60, 0x00, "07 D0 03 3C 52 00 00 61 01 32"},
        {18, 2, 20, 0xBF, "07 D0 02 14 52 BF 00 F7 01 32"},
        {25, 0xFF, 60, 0xBF, "07 D0 FF 3C 52 BF 00 1C 01 32"}, // the check byte wraps
        {8, 3, 60, 0xBF, "05 D0 03 52 BF 00 01 32"},
        {14, 3, 60, 0x00, nullptr},
        {0, 0, 60, 0x00, nullptr},
    };
    // Types 11, 18 and 25 give ten bytes with the rank after the address, type 8 gives eight
    // without it, and types 14 and 0 give none. In the ten-byte form the byte before 01 32 is the
    // low byte of D0 + address + rank + 52 + zone. For example, D0 + 03 + 3C + 52 + 00 = 0x161
    // gives 61, and D0 + FF + 3C + 52 + BF = 0x31C gives 1C.
    for (const Case &c : cases) {
        SCOPED_TRACE(static_cast<int>(c.type));
        const auto body = HotPointBody(c.type, c.address, c.rank, c.zone);
        if (!c.body) {
            EXPECT_FALSE(body);
            continue;
        }
        ASSERT_TRUE(body);
        EXPECT_EQ(Hex(*body), c.body);
    }
}

TEST(HotPointRequest, QueryByDeviceKind)
{
    // Short names for the two device kinds used in the cases below.
    constexpr uint16_t CH = ADF_CHANNEL_DEVICE;
    constexpr uint16_t RS = ADF_RS485_DEVICE;
    struct Device {
        uint8_t type;
        uint8_t address;
        uint16_t kind;
    };
    struct Case {
        const char *name;
        ModelFamily family;
        bool multi;
        std::vector<Device> devices;
        uint16_t kind;
        uint8_t n;
        const char *sessionId;
        const char *request;
    } cases[] = {
        {"PELCO slave at index 2 of a multi-channel recorder", ModelFamily::A, true,
         {{19, 0, CH}, {11, 3, CH}, {18, 4, CH}}, CH, 2, "s1",
         "/RS485Cmd.cgi?Control=K9P2&CH=1&MASTER=0&PELOCO=1&PROTOCOL=PELCO&Cookie=s1"},
        {"the recorder itself", ModelFamily::A, true, {{19, 0, CH}, {11, 3, CH}}, CH, 0, "s1",
         "/RS485Cmd.cgi?Control=K9P2&MASTER=1&Cookie=s1"},
        {"PTZ slave of a multi-channel recorder", ModelFamily::A, true, {{19, 0, CH}, {11, 3, CH}}, CH, 1, "",
         "/RS485Cmd.cgi?Control=K9P2&CH=0&MASTER=0"},
        {"RS485 PELCO camera of a video server", ModelFamily::B, false, {{14, 0, CH}, {18, 2, RS}}, RS, 0, "",
         "/RS485Cmd.cgi?Control=K9P2&CH=0&MASTER=0&PELOCO=1&PROTOCOL=PELCO"},
        {"PELCO channel device of a video server", ModelFamily::B, false, {{14, 0, CH}, {18, 2, CH}}, CH, 1, "",
         "/RS485Cmd.cgi?Control=K9P2&CH=1&PELOCO=1&PROTOCOL=PELCO&MASTER=1"},
        // The remote keys name PELCO for type 25 too; the hot point does not.
        {"PELCO D channel device of a camera", ModelFamily::C, false, {{0, 0, CH}, {25, 2, CH}}, CH, 1, "",
         "/RS485Cmd.cgi?Control=K9P2&CH=1&MASTER=1"},
        {"channel device of a single-channel recorder", ModelFamily::A, false, {{23, 0, CH}, {18, 2, CH}}, CH, 1,
         "", "/RS485Cmd.cgi?Control=K9P2&MASTER=1"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CAttachedDeviceList list;
        for (const Device &d : c.devices)
            list.AddDevice(d.address ? 2400 : 0, d.address, d.type, d.kind);
        ASSERT_EQ(list.MakeCurrent(c.kind, c.n), 0);
        Rs485Target target;
        target.family = c.family;
        target.multiChannel = c.multi;
        target.devices = list.Snapshot();
        target.flags = BDF_NO_PELCO; // a key's flags play no part
        target.sessionId = c.sessionId;
        // In these cases a multi-channel recorder's CH is the index minus one, and index 0 alone
        // gets MASTER=1. The single-channel recorder sends no CH. PELOCO=1&PROTOCOL=PELCO appears
        // for type 18 except on the single-channel recorder, and never for types 11 or 25. Cookie=
        // is added only with a nonempty session id, and family B puts MASTER last.
        EXPECT_EQ(HotPointRequest(target), c.request);
    }
}

TEST(HotPointMode, PtzTypesAndTheFeatureBitOfNewerRecorders)
{
    struct Case {
        uint8_t type;
        ModelFamily family;
        const char *firmware;
        bool feature;
        uint8_t mode;
    } cases[] = {
        {11, ModelFamily::A, "1035", true, 2}, {18, ModelFamily::A, "1046", true, 2},
        {11, ModelFamily::A, "1035", false, 1}, {8, ModelFamily::A, "1046", true, 1},
        {11, ModelFamily::A, "1034", false, 2}, {18, ModelFamily::A, "1020", false, 2},
        {11, ModelFamily::B, "1035", false, 2}, {25, ModelFamily::C, "1046", true, 1},
        {8, ModelFamily::D, "1000", false, 1},
    };
    // Here family A types 11 and 18 give mode 2 on firmware 1035 and 1046 only with the feature
    // bit, while 1034 and 1020 give 2 without it. Family B gives 2 for type 11, and types 8 and 25
    // give 1 in every case.
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + " " + c.firmware);
        EXPECT_EQ(HotPointModeFor(c.type, c.family, c.firmware, c.feature), c.mode);
    }
}

} // namespace
