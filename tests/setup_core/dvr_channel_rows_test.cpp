// The recorder's camera and device rows: the edit pop-ups' filters, how an
// edit changes a row (a list left without a choice keeps the stored byte),
// the bytes a row write touches, and the attached-device list rebuilt from
// PERI and RS485.
#include "net/attached_device_refresh.h"
#include "setup_core/dvr_channel_rows.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace vexlo;

namespace {

// Fills each byte with seed + 7*i, wrapping past 255, so bytes next to each other differ and any
// written byte that changes a value shows up in Diff. Seed 3 gives 3, 10, 17 and so on.
template <size_t N> std::array<uint8_t, N> Pattern(uint8_t seed)
{
    std::array<uint8_t, N> a {};
    for (size_t i = 0; i < N; ++i)
        a[i] = static_cast<uint8_t>(seed + i * 7);
    return a;
}

// The offsets at which two images differ.
template <size_t N> std::vector<size_t> Diff(const std::array<uint8_t, N> &a, const std::array<uint8_t, N> &b)
{
    // Offsets come out in ascending order.
    std::vector<size_t> at;
    for (size_t i = 0; i < N; ++i)
        if (a[i] != b[i])
            at.push_back(i);
    return at;
}

} // namespace

TEST(DvrChannelRows, TitleFilterAndNumberClamp)
{
    const struct {
        const char *typed;
        const char *shown;
        bool cut;
    } titles[] = {
        {"ab 1", "AB1", false},
        {"CAM-01", "CAM01", false},
        {"ABCDEF", "ABCDEF", false},
        {"ABCDEFG", "ABCDEF", true},
        {"a.b.c.d", "ABC", true},
        {"", "", false},
    };
    for (const auto &t : titles) {
        // Letters are upper-cased and characters other than letters and digits are dropped,
        // keeping at most six. cut follows the typed length: "a.b.c.d" has seven characters, so
        // cut is set though only three remain.
        const TitleFilterResult r = FilterCameraTitle(t.typed);
        EXPECT_EQ(r.text, t.shown) << t.typed;
        EXPECT_EQ(r.cut, t.cut) << t.typed;
    }
    const struct {
        const char *typed;
        std::optional<int32_t> value;
    } numbers[] = {{"300", 255}, {"255", 255}, {"12", 12}, {"0", 0}, {"007", 7}, {"", std::nullopt},
        {"x", std::nullopt}, {"99999999999999", 255}, {"1a2", 12}};
    // Digits are read with other characters skipped ("1a2" gives 12); no digit at all gives
    // nullopt; a value above the limit, 255 unless a second argument gives another, comes back as
    // the limit, even fourteen nines.
    for (const auto &n : numbers)
        EXPECT_EQ(ClampedDigits(n.typed), n.value) << n.typed;
    EXPECT_EQ(ClampedDigits("99", 15), 15);
}

TEST(DvrChannelRows, RowCountAndNumberText)
{
    // The row count depends on the product text; a product not in this table gives 0. Row numbers
    // are 1-based and padded to two characters.
    EXPECT_EQ(DvrRowCount("K9P2"), 16);
    EXPECT_EQ(DvrRowCount("K9P4"), 8);
    EXPECT_EQ(DvrRowCount("K9P6"), 4);
    EXPECT_EQ(DvrRowCount("K3T1"), 0);
    EXPECT_EQ(DvrRowNumber(0), " 1");
    EXPECT_EQ(DvrRowNumber(15), "16");
}

TEST(DvrChannelRows, CameraEditChangesOnlyWhatDiffersAndKeepsUnchosenLists)
{
    // The last two values are the covert and record bytes; 7 is a covert byte that no list choice
    // matches.
    const CameraRow stored {"CAM2", 10, 20, 30, 40, 7, 1};
    // One call per case: GCC 12 at -O3 reports the strings of a local table of
    // structs as maybe used uninitialised when the table is destroyed.
    const auto check = [&](const char *what, const CameraEditValues &values, bool live, bool rec,
                           const CameraRow &after) {
        SCOPED_TRACE(what);
        CameraRow row = stored;
        // In the edit values, -1 for covert or record means the list has no choice, and the stored
        // byte is kept. liveChanged covers the title, the four numbers and covert; recChanged
        // covers only record.
        const CameraEditResult r = ApplyCameraEdit(row, values);
        EXPECT_EQ(r.liveChanged, live);
        EXPECT_EQ(r.recChanged, rec);
        EXPECT_EQ(row.title, after.title);
        EXPECT_EQ(row.brightness, after.brightness);
        EXPECT_EQ(row.covert, after.covert);
        EXPECT_EQ(row.record, after.record);
    };
    check("nothing", {10, 20, 30, 40, "CAM2", -1, 1}, false, false, stored);
    check("covert byte 7 left without a choice", {10, 20, 30, 40, "CAM2", -1, -1}, false, false, stored);
    check("brightness", {11, 20, 30, 40, "CAM2", -1, 1}, true, false, {"CAM2", 11, 20, 30, 40, 7, 1});
    check("shorter title", {10, 20, 30, 40, "CAM", -1, 1}, true, false, {"CAM", 10, 20, 30, 40, 7, 1});
    check("covert chosen", {10, 20, 30, 40, "CAM2", 0, 1}, true, false, {"CAM2", 10, 20, 30, 40, 0, 1});
    check("record only", {10, 20, 30, 40, "CAM2", -1, 0}, false, true, {"CAM2", 10, 20, 30, 40, 7, 0});
}

TEST(DvrChannelRows, CameraRowWriteTouchesOnlyThatChannelsCameraBytes)
{
    SysCfgCopies images;
    // The images start as known patterns so that every byte the write changes can be listed.
    images.m_SysCfgDVRLIVE = Pattern<kSysCfgDVRLIVEBytes>(3);
    images.m_SysCfgDVRREC = Pattern<kSysCfgDVRRECBytes>(5);
    const SysCfgCopies before = images;
    // Channel 3 (index 2): brightness +6, contrast +22, hue +38, saturation +54,
    // covert +86, title +128..+133, record +22 of DVRREC.
    WriteCameraRow(images, 2, CameraRow {"AB", 1, 2, 3, 4, 1, 0});
    EXPECT_EQ(Diff(before.m_SysCfgDVRLIVE, images.m_SysCfgDVRLIVE),
        (std::vector<size_t> {6, 22, 38, 54, 86, 128, 129, 130, 131, 132, 133}));
    EXPECT_EQ(Diff(before.m_SysCfgDVRREC, images.m_SysCfgDVRREC), std::vector<size_t> {22});
    const auto rows = ReadCameraRows(images);
    EXPECT_EQ(rows[2].title, "AB");
    EXPECT_EQ(rows[2].brightness, 1);
    EXPECT_EQ(rows[2].saturation, 3);
    EXPECT_EQ(rows[2].hue, 4);
    EXPECT_EQ(images.m_SysCfgDVRLIVE[130], 0); // the title's rest cleared
    // A six-character title has no terminator.
    WriteCameraRow(images, 0, CameraRow {"ABCDEF", 0, 0, 0, 0, 0, 0});
    EXPECT_EQ(std::memcmp(images.m_SysCfgDVRLIVE.data() + 116, "ABCDEF", 6), 0);
    // Byte 122, where the next channel's title starts, keeps its pattern value.
    EXPECT_EQ(images.m_SysCfgDVRLIVE[122], before.m_SysCfgDVRLIVE[122]);
    EXPECT_EQ(ReadCameraRows(images)[0].title, "ABCDEF");
}

TEST(DvrChannelRows, DeviceEditAndRowsWrite)
{
    // Rate index 3 is 19200, as the "rate" case below shows; 1200 has no index.
    EXPECT_EQ(DeviceRateIndex(9600), 2);
    EXPECT_EQ(DeviceRateIndex(115200), 6);
    EXPECT_EQ(DeviceRateIndex(1200), -1);

    // Fields are kind, ID, protocol and baud; in the edit values -1 leaves kind, protocol or rate
    // as stored, so the unknown 1200 survives an edit made with no rate chosen.
    const DeviceRow stored {1, 5, 0, 1200};
    const struct {
        const char *what;
        DeviceEditValues values;
        bool changed;
        DeviceRow after;
    } cases[] = {
        {"nothing, unknown rate left unchosen", {1, 5, 0, -1}, false, stored},
        {"kind byte 9 left unchosen", {-1, 5, -1, -1}, false, stored},
        {"id", {1, 200, 0, -1}, true, {1, 200, 0, 1200}},
        {"rate", {1, 5, 0, 3}, true, {1, 5, 0, 19200}},
        {"kind and protocol", {0, 5, 1, -1}, true, {0, 5, 1, 1200}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        DeviceRow row = stored;
        EXPECT_EQ(ApplyDeviceEdit(row, c.values), c.changed);
        EXPECT_EQ(row.kind, c.after.kind);
        EXPECT_EQ(row.id, c.after.id);
        EXPECT_EQ(row.protocol, c.after.protocol);
        EXPECT_EQ(row.baud, c.after.baud);
    }

    SysCfgCopies images;
    images.m_SysCfgRS485 = Pattern<kSysCfgRS485Bytes>(9);
    const SysCfgCopies before = images;
    auto rows = ReadDeviceRows(images);
    // Writing back the rows just read leaves the RS485 image byte-for-byte the same.
    WriteDeviceRows(images, rows);
    EXPECT_EQ(images.m_SysCfgRS485, before.m_SysCfgRS485); // what was read goes back unchanged
    rows[1] = DeviceRow {1, 12, 1, 19200};
    // All four baud bytes differ from the pattern: 19200 is 0x4B00, written as 00 4B 00 00.
    WriteDeviceRows(images, rows);
    // Channel 2: ID +13, kind +29, protocol +45, baud +64..+67 (little-endian 0x4B00).
    EXPECT_EQ(
        Diff(before.m_SysCfgRS485, images.m_SysCfgRS485), (std::vector<size_t> {13, 29, 45, 64, 65, 66, 67}));
    EXPECT_EQ(images.m_SysCfgRS485[64], 0x00);
    EXPECT_EQ(images.m_SysCfgRS485[65], 0x4B);
    EXPECT_EQ(images.m_SysCfgRS485[66], 0x00);
}

namespace {

// RS485 with channel 1 a PTZ (P-D) at ID 3, channel 2 a PTZ at ID 4, the rest cameras.
std::array<uint8_t, kSysCfgRS485Bytes> Rs485()
{
    // The rows are written through WriteDeviceRows, so the refresh tests read the same byte layout
    // the device rows use.
    SysCfgCopies images;
    std::array<DeviceRow, kDvrChannels> rows {};
    for (size_t i = 0; i < rows.size(); ++i)
        rows[i] = DeviceRow {0, static_cast<uint8_t>(i + 1), 0, 9600};
    rows[0] = DeviceRow {1, 3, 1, 2400};
    rows[1] = DeviceRow {1, 4, 0, 4800};
    WriteDeviceRows(images, rows);
    return images.m_SysCfgRS485;
}

} // namespace

TEST(AttachedDeviceRefresh, Rs485RowsByMultiChannelAndCurrentEntry)
{
    // The first entry in each list is the recorder's own channel device, type 21, and it stays
    // through every refresh.
    const auto rs485 = Rs485();
    {
        SCOPED_TRACE("multi-channel: the recorder keeps its type, the rows follow as channel devices");
        CAttachedDeviceList list;
        list.AddDevice(0, 0, 21, ADF_CHANNEL_DEVICE);
        list.AddDevice(2400, 9, 11, ADF_CHANNEL_DEVICE);
        list.MakeCurrent(ADF_CHANNEL_DEVICE, 1);
        EXPECT_FALSE(RefreshDevicesFromRs485(list, rs485, true));
        ASSERT_EQ(list.Count(), 17);
        EXPECT_EQ(list.Entry(0).byDeviceType, 21);
        // A PTZ row with protocol 1 becomes the Pelco PTZ type, one with protocol 0 the plain PTZ
        // type, and a camera row type 0; the ID and baud come from the row.
        EXPECT_EQ(list.Entry(1).byDeviceType, kTypeRs485PtzPelco);
        EXPECT_EQ(list.Entry(1).byAddress, 3);
        EXPECT_EQ(list.Entry(1).iBaudRate, 2400);
        EXPECT_EQ(list.Entry(2).byDeviceType, kTypeRs485Ptz);
        EXPECT_EQ(list.Entry(3).byDeviceType, 0);
        EXPECT_EQ(list.Entry(16).wKindFlags, ADF_USED | ADF_CHANNEL_DEVICE);
        // 17 entries is the recorder plus one per written row.
        EXPECT_EQ(list.Current(), 1); // the position kept
    }
    {
        SCOPED_TRACE("single channel, a channel device current: the channel devices stay, rows as RS485");
        CAttachedDeviceList list;
        list.AddDevice(0, 0, 21, ADF_CHANNEL_DEVICE);
        list.AddDevice(2400, 7, 0, ADF_RS485_DEVICE);
        EXPECT_FALSE(RefreshDevicesFromRs485(list, rs485, false));
        ASSERT_EQ(list.Count(), 17);
        EXPECT_EQ(list.Entry(0).byDeviceType, 21);
        EXPECT_EQ(list.Entry(1).wKindFlags, ADF_USED | ADF_RS485_DEVICE);
        EXPECT_EQ(list.Entry(2).byDeviceType, kTypeRs485Ptz);
        EXPECT_EQ(list.Current(), 0);
    }
    {
        SCOPED_TRACE("single channel, a PTZ row current: it stays current");
        CAttachedDeviceList list;
        list.AddDevice(0, 0, 21, ADF_CHANNEL_DEVICE);
        list.AddDevice(2400, 7, 0, ADF_RS485_DEVICE);
        list.AddDevice(2400, 8, 0, ADF_RS485_DEVICE);
        list.MakeCurrent(ADF_RS485_DEVICE, 1);
        EXPECT_FALSE(RefreshDevicesFromRs485(list, rs485, false));
        // The second RS485 device is at position 2; after the refresh that position holds channel
        // 2's PTZ, ID 4, and stays current.
        EXPECT_EQ(list.Current(), 2);
        EXPECT_EQ(list.GetCurrentAddress(), 4);
    }
    {
        SCOPED_TRACE("single channel, the current row became a camera: the PTZ button resets");
        CAttachedDeviceList list;
        list.AddDevice(0, 0, 21, ADF_CHANNEL_DEVICE);
        for (int i = 0; i < 3; ++i)
            list.AddDevice(2400, 7, 11, ADF_RS485_DEVICE);
        list.MakeCurrent(ADF_RS485_DEVICE, 2);
        // Position 3 now holds a camera row, so the current entry falls back to the channel device
        // at 0 and the refresh returns true.
        EXPECT_TRUE(RefreshDevicesFromRs485(list, rs485, false));
        EXPECT_EQ(list.Current(), 0);
        EXPECT_TRUE(list.IsCurrentChannelDevice());
    }
}

TEST(AttachedDeviceRefresh, PeriGivesTwoChannelDevicesCurrentByChannel)
{
    SysCfgCopies images;
    auto &peri = images.m_SysCfgPERI;
    peri[2] = 8; // model 1: PTZ(NORMAL)
    peri[3] = 25; // model 2: PTZ(P-D)
    // Bytes 4 and 5 hold 0x2580 and bytes 8 and 9 hold 0x0960, low byte first; bytes 12 and 13 are
    // the two addresses.
    peri[4] = 0x80;
    peri[5] = 0x25; // 9600
    peri[8] = 0x60;
    peri[9] = 0x09; // 2400
    peri[12] = 1;
    peri[13] = 2;
    for (const auto &[channel, current] : {std::pair {1, 0}, {2, 1}, {0, 1}}) {
        CAttachedDeviceList list;
        for (int i = 0; i < 5; ++i)
            list.AddDevice(0, 0, 0, ADF_RS485_DEVICE);
        // The five RS485 entries are replaced by the two PERI devices. The channel picks the
        // current one: channel 1 gives 0, while channel 2 and channel 0 give 1.
        RefreshDevicesFromPeri(list, peri, static_cast<uint8_t>(channel));
        ASSERT_EQ(list.Count(), 2);
        EXPECT_EQ(list.Entry(0).byDeviceType, 8);
        EXPECT_EQ(list.Entry(0).iBaudRate, 9600);
        EXPECT_EQ(list.Entry(0).byAddress, 1);
        EXPECT_EQ(list.Entry(1).byDeviceType, 25);
        EXPECT_EQ(list.Entry(1).iBaudRate, 2400);
        EXPECT_EQ(list.Entry(1).wKindFlags, ADF_USED | ADF_CHANNEL_DEVICE);
        EXPECT_EQ(list.Current(), current) << "channel " << channel;
    }
}
