/*
 * Checks the `.qzr` recording file writer against a separate reader (`ReadQzr`) and against
 * hand-built byte expectations. Each test creates a `CRecordFile` in a temporary folder, writes
 * the file header, then writes the frames, the header count and the frame index, closes the file
 * and parses the bytes back. Other tests cover the frame header and its checksum, how address text
 * becomes four bytes, file names that never overwrite an existing file, and the helpers that build
 * the time and session parts of a name.
 */
#include "recording/record_file.h"

#include "qzr_reader.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace vexlo;
using vexlo::test::ReadQzr;
using vexlo::test::TempDir;

namespace {

std::string Jpeg(size_t size, char seed)
{
    std::string j(size, '\0');
    for (size_t i = 0; i < size; ++i)
        j[i] = static_cast<char>(seed + static_cast<char>(i * 7));
    return j;
}

// Timestamps are 1000 plus the frame number, so frames 1 to 3 give the 1001 and 1003 that the
// first and last header stamps are checked against. `videoLoss` sets flag bit 1, and that bit
// makes the writer emit the longer 32-byte frame header instead of 31.
PreAlarmFrameRecord Frame(uint32_t number, const std::string &jpeg, bool videoLoss)
{
    PreAlarmFrameRecord r;
    r.dwFrameNumber = number;
    r.dwJpegSize = static_cast<uint32_t>(jpeg.size());
    r.bySelectedChannel = 3;
    r.dwFlags = videoLoss ? 1 : 0;
    r.dwTimeStamp = 1000 + number;
    r.wWidth = 640;
    r.wHeight = 480;
    return r;
}

} // namespace

// A file written through the five operations, read back by the independent
// reader: every header field, both frame forms, the index and the count.
TEST(RecordFile, ClosedFileHasEveryFieldInPlace)
{
    TempDir dir;
    CRecordFile file(kRecordKindAlarm);
    ASSERT_TRUE(file.Create(dir.Path() + "/", "ALARM_MJPEG_240102T030405_ab"));
    EXPECT_EQ(file.Path(), dir.Path() + "/ALARM_MJPEG_240102T030405_ab.qzr");
    // The 19-character user name is cut to 16 bytes in the header. The call returns 90, the
    // header's size on disk, and that is where the first frame starts.
    ASSERT_EQ(file.WriteFileHeader("172.16.5.20", "a-user-name-of-20ch"), 90u);

    const std::string jpegs[] = {Jpeg(1000, 'a'), Jpeg(1, 'b'), Jpeg(5000, 'c')};
    const bool loss[] = {false, true, false};
    // Each index entry is 8 bytes; only the first 4 are filled with the frame offset, and the rest
    // stay zero.
    std::vector<uint8_t> index(8 * 3, 0);
    uint32_t offset = 90;
    // Offsets run 90, then 90+31+1000=1121 after the normal 1000-byte frame, then 1121+32+1=1154
    // after the video-loss frame. The final offset is 1154+31+5000=6185.
    for (uint32_t i = 0; i < 3; ++i) {
        PutLe32(index.data() + 8 * i, offset);
        const PreAlarmFrameRecord r = Frame(i + 1, jpegs[i], loss[i]);
        const uint32_t written = file.WriteFrame(r, reinterpret_cast<const uint8_t *>(jpegs[i].data()), r.dwJpegSize);
        EXPECT_EQ(written, (loss[i] ? 32u : 31u) + jpegs[i].size());
        offset += written;
    }
    // Stores the frame count and the last timestamp into the header; both are zero until this
    // call.
    EXPECT_EQ(file.UpdateHeaderCount(3, 1003), 1);
    EXPECT_EQ(file.WriteFrameIndex(index.data(), 24, 3), 1);
    file.Close();

    const std::string bytes = test::ReadFileBytes(file.Path());
    const test::QzrFile q = ReadQzr(bytes);
    EXPECT_TRUE(q.errors.empty()) << q.errors.front();
    EXPECT_EQ(q.magic, 0x5158);
    EXPECT_EQ(q.headerLength, 88);
    EXPECT_EQ(q.model, "K3T1");
    EXPECT_TRUE(q.reservedZero);
    // The time fields come from the clock at write time, so only their ranges are checked.
    EXPECT_GE(q.time[0], 2024);
    EXPECT_TRUE(q.time[1] >= 1 && q.time[1] <= 12);
    EXPECT_LE(q.time[2], 6);
    EXPECT_EQ(q.time[7], 0);
    EXPECT_EQ(q.firstTimeStamp, 1001u);
    EXPECT_EQ(q.lastTimeStamp, 1003u);
    EXPECT_EQ(q.headerCount, 3u);
    EXPECT_EQ(std::vector<int>(q.address, q.address + 4), (std::vector<int>{172, 16, 5, 20}));
    EXPECT_EQ(q.value23, 23);
    EXPECT_EQ(q.byte58, 0);
    EXPECT_EQ(q.recordKind, 1);
    EXPECT_EQ(q.user16, "a-user-name-of-2"); // cut to 16 bytes, no terminator
    EXPECT_EQ(q.headerFlags, 2u);
    EXPECT_EQ(q.stub0, 0xFFFFFFFFu);
    EXPECT_EQ(q.stub1, 0u);
    EXPECT_EQ(q.marker, 0xFFFF);
    ASSERT_TRUE(q.closed);
    ASSERT_EQ(q.frames.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const test::QzrFrame &f = q.frames[i];
        EXPECT_EQ(f.flags, loss[i] ? 0xE00008FFu : 0xE00000FFu);
        EXPECT_EQ(f.headerLength, loss[i] ? 30 : 29);
        EXPECT_EQ(f.jpeg, jpegs[i]);
        EXPECT_EQ(f.videoLoss, loss[i]);
        EXPECT_EQ(f.channel, 3);
        EXPECT_EQ(f.width, 640);
        EXPECT_EQ(f.height, 480);
        EXPECT_EQ(f.timeStamp, 1001 + i);
        // The JPEG follows the marker directly.
        EXPECT_EQ(bytes.substr(f.offset + (loss[i] ? 32 : 31), f.jpegSize), jpegs[i]);
    }
    EXPECT_EQ(q.index, (std::vector<uint32_t>{90, 90 + 31 + 1000, 90 + 31 + 1000 + 32 + 1}));
    // 6185 bytes of header and frames, plus the 24 index bytes and 4 more bytes, gives 6213.
    EXPECT_EQ(bytes.size(), size_t{offset} + 24 + 4);
}

// The checksum is the byte sum of the header up to its length field.
TEST(RecordFile, FrameHeaderBytesAndChecksum)
{
    // The fields use distinct byte patterns, so that a field written at the wrong offset or in the
    // wrong byte order fails the comparison.
    PreAlarmFrameRecord r;
    r.dwFrameNumber = 0x01020304;
    r.dwJpegSize = 0x0A0B0C0D;
    r.wWidth = 0x1122;
    r.wHeight = 0x3344;
    r.dwTimeStamp = 0xA1B2C3D4;
    r.bySelectedChannel = 0xEE;
    uint8_t out[32];
    ASSERT_EQ(BuildRecordFrameHeader(r, out), 31u);
    const uint8_t expected[27] = {0xFF, 0x00, 0x00, 0xE0, 0x04, 0x03, 0x02, 0x01, 0x0D, 0x0C, 0x0B, 0x0A, 0x22, 0x11,
                                  0x44, 0x33, 0xD4, 0xC3, 0xB2, 0xA1, 0xEE, 0x00, 0x05, 0x58, 0x51, 29,   0x00};
    EXPECT_EQ(std::vector<uint8_t>(out, out + 27), std::vector<uint8_t>(expected, expected + 27));
    unsigned sum = 0;
    for (uint8_t b : expected)
        sum += b;
    // The checksum is the sum of the 27 bytes before it, modulo 65536, stored little-endian; the
    // two bytes after it must be 0xFFFF.
    EXPECT_EQ(GetLe16(out + 27), sum % 65536);
    EXPECT_EQ(GetLe16(out + 29), 0xFFFF);
}

// Digits are read from the address text into four bytes: a name gives all zeros, a short address
// pads with zeros, and text after the fourth number is ignored.
TEST(RecordFile, DeviceAddressBytes)
{
    struct Case {
        const char *address;
        std::vector<int> bytes;
    } const cases[] = {
        {"172.16.5.20", {172, 16, 5, 20}},
        {"cam.local", {0, 0, 0, 0}},
        {"10.1", {10, 1, 0, 0}},
        {"", {0, 0, 0, 0}},
        {"192.168.1.7x", {192, 168, 1, 7}},
    };
    TempDir dir;
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.address);
        CRecordFile file(kRecordKindManual);
        // Each case needs its own file name (f0, f1, ...) in the shared folder; otherwise the
        // naming rule would add a suffix.
        ASSERT_TRUE(file.Create(dir.Path() + "/", "f" + std::to_string(n++)));
        file.WriteFileHeader(c.address, "u");
        file.Close();
        const test::QzrFile q = ReadQzr(test::ReadFileBytes(file.Path()));
        EXPECT_EQ(std::vector<int>(q.address, q.address + 4), c.bytes);
        EXPECT_EQ(q.recordKind, 0);
        EXPECT_EQ(q.user16, std::string("u") + std::string(15, '\0'));
        // A file still recording: no count, no last time stamp, no index.
        EXPECT_EQ(q.headerCount, 0u);
        EXPECT_EQ(q.lastTimeStamp, 0u);
        EXPECT_FALSE(q.closed);
    }
}

// An existing name gets `_1`, then `_2`, and so on, and the earlier file keeps its contents.
// `Create` on a missing folder fails and leaves nothing open.
TEST(RecordFile, NamesNeverReplaceAnotherRecording)
{
    TempDir dir;
    test::WriteFileBytes(dir / "USER_MJPEG_240102T030405_UR.qzr", "keep");
    CRecordFile a(kRecordKindManual), b(kRecordKindManual);
    ASSERT_TRUE(a.Create(dir.Path() + "/", "USER_MJPEG_240102T030405_UR"));
    ASSERT_TRUE(b.Create(dir.Path() + "/", "USER_MJPEG_240102T030405_UR"));
    EXPECT_EQ(a.Path(), dir / "USER_MJPEG_240102T030405_UR_1.qzr");
    EXPECT_EQ(b.Path(), dir / "USER_MJPEG_240102T030405_UR_2.qzr");
    EXPECT_EQ(test::ReadFileBytes(dir / "USER_MJPEG_240102T030405_UR.qzr"), "keep");

    CRecordFile missing(kRecordKindManual);
    EXPECT_FALSE(missing.Create(dir / "no-such-folder/", "x"));
    EXPECT_FALSE(missing.IsOpen());
}

TEST(RecordFile, NameParts)
{
    SystemTime t;
    t.wYear = 2007;
    t.wMonth = 3;
    t.wDay = 9;
    t.wHour = 0;
    t.wMinute = 5;
    t.wSecond = 59;
    // Two-digit year, month and day, then T, then hour, minute and second with leading zeros.
    EXPECT_EQ(RecordTimeText(t), "070309T000559");

    struct Case {
        std::string sid, tag;
    } const cases[] = {
        {"AbC9xyz", "AbC9"},
        {"ab", "ab"},
        {"", ""},
        {"a/..", "a___"},
        {std::string("x\0y\n", 4), "x_y_"},
        {"\xC3\xA9z", "__z"},
    };
    // The tag keeps the first four bytes and turns each byte that is not a letter or digit into
    // `_`. The two-byte é therefore becomes `__`, and shorter ids stay short.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.sid);
        EXPECT_EQ(SessionIdTag(c.sid), c.tag);
    }
}
