/*
 * Tests for saving snapshots. SnapshotFileName turns a local time into a two-digit-part name.
 * SaveSnapshotAt writes a BMP (a 54-byte header, then rows padded to four bytes) or a JPEG into a
 * folder, and the test reads the file back through the project's decoder and through Qt. The tests
 * also check that a missing or empty folder fails, and that a write cut short by a file-size limit
 * leaves the folder byte for byte as it was. The helpers build local times, read files, decode
 * little-endian header fields and lower the process's file-size limit for one scope.
 */
#include "liveview/jpeg_codec.h"
#include "liveview/picture_fixtures.h"
#include "liveview/snapshot.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <QImage>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sys/resource.h>

using namespace vexlo;
using namespace vexlo::test;

namespace {

// tm_isdst of -1 lets mktime decide daylight saving, so the result shows these same fields in
// local time.
std::time_t LocalTime(int year, int month, int day, int hour, int minute, int second)
{
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    t.tm_isdst = -1;
    // Returns -1 when mktime cannot represent the time; no caller here checks for it.
    return std::mktime(&t);
}

std::string ReadAll(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened reads as an empty string.
    return {std::istreambuf_iterator<char>(in), {}};
}

uint32_t U32At(const std::string &s, size_t offset)
{
    uint32_t v = 0;
    // Little-endian: at offset 2 the bytes 36 10 0E 00 build 0x000E1036 = 921654.
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | static_cast<uint8_t>(s[offset + i]);
    return v;
}

uint16_t U16At(const std::string &s, size_t offset)
{
    // Little-endian, so bytes 18 00 read as 24.
    return static_cast<uint16_t>(static_cast<uint8_t>(s[offset]) | static_cast<uint8_t>(s[offset + 1]) << 8);
}

// While it lives, every write past `bytes` into a file fails (EFBIG; the
// signal that would end the process is ignored), as on a disk that fills up
// midway through a file.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &m_old);
        // With SIGXFSZ ignored, a write past the limit returns EFBIG instead of ending the
        // process.
        m_oldAction = std::signal(SIGXFSZ, SIG_IGN);
        // Only the soft limit changes and the hard limit is kept. The limit covers the whole
        // process, including other threads.
        const rlimit limit{bytes, m_old.rlim_max};
        // Set() reports whether this call succeeded; when it failed, the test must not go on.
        m_set = setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~FileSizeLimit()
    {
        // Restores both the limit and the signal action, so the files read afterwards and
        // TempDir's cleanup are not limited.
        setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldAction);
    }
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;
    bool Set() const { return m_set; }

private:
    rlimit m_old{};
    void (*m_oldAction)(int) = nullptr;
    bool m_set = false;
};

// The folder's files as name -> bytes, and as name -> size (readable when they differ).
std::map<std::string, std::string> FolderFiles(const std::string &folder)
{
    std::map<std::string, std::string> files;
    for (const auto &e : std::filesystem::directory_iterator(folder))
        files[e.path().filename().string()] = ReadAll(e.path().string());
    return files;
}

// Sizes are compared before bytes, so a mismatch prints name-to-size pairs instead of megabytes of
// file content.
std::map<std::string, size_t> Sizes(const std::map<std::string, std::string> &files)
{
    std::map<std::string, size_t> sizes;
    for (const auto &[name, bytes] : files)
        sizes[name] = bytes.size();
    return sizes;
}

} // namespace

TEST(Snapshot, FileNamesComeFromTheLocalTimeInTwoDigitParts)
{
    const struct {
        int y, mo, d, h, mi, s;
        bool jpeg;
        const char *name;
    } cases[] = {
        {2007, 5, 28, 13, 45, 1, true, "070528T134501.jpg"},
        {2031, 12, 1, 0, 0, 9, false, "311201T000009.bmp"},
        {2000, 1, 9, 23, 59, 59, true, "000109T235959.jpg"},
    };
    for (const auto &c : cases) {
        std::tm t{};
        t.tm_year = c.y - 1900;
        t.tm_mon = c.mo - 1;
        t.tm_mday = c.d;
        t.tm_hour = c.h;
        t.tm_min = c.mi;
        t.tm_sec = c.s;
        EXPECT_EQ(SnapshotFileName(t, c.jpeg), c.name);
    }
}

TEST(Snapshot, BmpHas54HeaderBytesAndReadsBack)
{
    TempDir dir;
    const auto picture = BrightTopPicture(640, 480);
    const std::time_t when = LocalTime(2007, 5, 28, 13, 45, 1);
    ASSERT_EQ(SaveSnapshotAt(dir.Path(), picture.data(), 640, 480, 0, when), 1);
    const std::string bmp = ReadAll(dir / "070528T134501.bmp");
    // 54 + 640 * 480 * 3 = 921654. A row of 1920 bytes is already a multiple of four, so there is
    // no padding.
    ASSERT_EQ(bmp.size(), 921654u);
    EXPECT_EQ(bmp.substr(0, 2), "BM");
    const struct {
        size_t offset;
        int bytes;
        uint32_t value;
    } fields[] = {
        {2, 4, 921654}, {6, 2, 0}, {8, 2, 0}, {10, 4, 54}, {14, 4, 40}, {18, 4, 640}, {22, 4, 480},
        {26, 2, 1},     {28, 2, 24}, {30, 4, 0}, {34, 4, 0}, {38, 4, 0},  {42, 4, 0},  {46, 4, 0},
        {50, 4, 0},
    };
    for (const auto &f : fields) {
        SCOPED_TRACE(f.offset);
        EXPECT_EQ(f.bytes == 4 ? U32At(bmp, f.offset) : U16At(bmp, f.offset), f.value);
    }
    // The pixel data is the picture as it is in memory.
    EXPECT_EQ(bmp.compare(54, std::string::npos, reinterpret_cast<const char *>(picture.data()), picture.size()), 0);

    QImage back(QString::fromStdString(dir / "070528T134501.bmp"));
    ASSERT_FALSE(back.isNull());
    EXPECT_EQ(back.size(), QSize(640, 480));
    // Qt's row 0 is the file's last stored row, which is the picture's bright upper half, because
    // a positive height means bottom-up storage.
    EXPECT_EQ(back.pixel(5, 0), qRgb(230, 230, 230)); // top row stays on top
    EXPECT_EQ(back.pixel(600, 479), qRgb(20, 20, 20));
}

TEST(Snapshot, BmpRowsArePaddedToFourBytes)
{
    TempDir dir;
    // 3 x 2 pixels: rows of 9 bytes, written as 12.
    const std::vector<uint8_t> picture = {1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 12, 13, 14, 15, 16, 17, 18, 19};
    ASSERT_EQ(SaveSnapshotAt(dir.Path(), picture.data(), 3, 2, 0, LocalTime(2010, 1, 2, 3, 4, 5)), 1);
    const std::string bmp = ReadAll(dir / "100102T030405.bmp");
    // Three 3-byte pixels make 9 bytes per row, padded to 12; two rows give 54 + 24 = 78 bytes.
    ASSERT_EQ(bmp.size(), 54u + 2 * 12);
    EXPECT_EQ(U32At(bmp, 2), 54u + 2 * 12);
    const std::string expectedPixels = {1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 0, 0, 11, 12, 13, 14, 15, 16, 17, 18, 19, 0, 0, 0};
    EXPECT_EQ(bmp.substr(54), expectedPixels);
    QImage back(QString::fromStdString(dir / "100102T030405.bmp"));
    ASSERT_EQ(back.size(), QSize(3, 2));
    // Qt row 1 is the first stored row; its bytes 1, 2, 3 are read as blue, green, red.
    EXPECT_EQ(back.pixel(0, 1), qRgb(3, 2, 1)); // bottom row, first pixel: B 1, G 2, R 3
    EXPECT_EQ(back.pixel(2, 0), qRgb(19, 18, 17));
}

TEST(Snapshot, JpegDecodesBackWithTheTopRowOnTop)
{
    TempDir dir;
    const auto picture = BrightTopPicture(640, 480);
    // Here the folder has a trailing slash; the BMP test passes it without one.
    ASSERT_EQ(SaveSnapshotAt(dir.Path() + "/", picture.data(), 640, 480, 1, LocalTime(2007, 5, 28, 13, 45, 1)), 1);
    const std::string jpeg = ReadAll(dir / "070528T134501.jpg");
    ASSERT_GT(jpeg.size(), 100u);
    // The file holds exactly the bytes the encoder gives at quality 75.
    EXPECT_EQ(jpeg, EncodeJpeg(picture, 640, 480, 75)); // the encoder's bytes, as they are
    CJpegDecoder decoder;
    std::vector<uint8_t> back(640 * 480 * 4); // the decoder's drawn form: 4-byte pixels, top-down
    uint16_t w = 0, h = 0;
    ASSERT_EQ(DecodeJpegBuffer(decoder, Bytes(jpeg), static_cast<uint32_t>(jpeg.size()), back.data(), back.size(), w, h),
              1);
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 480);
    // Index 8 is the first channel of the third pixel in the top row; 479 * 640 * 4 is the first
    // byte of the bottom row.
    EXPECT_GT(back[8], 210);                   // top row bright
    EXPECT_LT(back[479 * 640 * 4], 40);        // bottom row dark
    const QImage viaQt = QImage::fromData(QByteArray::fromStdString(jpeg));
    ASSERT_EQ(viaQt.size(), QSize(640, 480));
    EXPECT_GT(qGray(viaQt.pixel(3, 0)), 210);
    EXPECT_LT(qGray(viaQt.pixel(3, 479)), 40);
}

TEST(Snapshot, FolderWithOrWithoutSlashGivesOneFileAndTheLaterReplacesIt)
{
    TempDir dir;
    const std::time_t when = LocalTime(2007, 5, 28, 13, 45, 1);
    // 4 * 4 * 3 = 48 pixel bytes in rows of 12, with no padding.
    const std::vector<uint8_t> first(4 * 4 * 3, 10), second(4 * 4 * 3, 200);
    ASSERT_EQ(SaveSnapshotAt(dir.Path(), first.data(), 4, 4, 0, when), 1);
    ASSERT_EQ(SaveSnapshotAt(dir.Path() + "/", second.data(), 4, 4, 0, when), 1);
    // Both saves produce the same name, so the second replaces the first; byte 54 then holds 200
    // from the second picture.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1);
    const std::string bmp = ReadAll(dir / "070528T134501.bmp");
    ASSERT_EQ(bmp.size(), 54u + 48);
    EXPECT_EQ(static_cast<uint8_t>(bmp[54]), 200);
}

TEST(Snapshot, EmptyOrMissingFolderFails)
{
    TempDir dir;
    const std::vector<uint8_t> picture(8 * 8 * 3, 1);
    for (int asJpeg : {0, 1}) {
        SCOPED_TRACE(asJpeg);
        // The same failures hold for both formats.
        EXPECT_EQ(SaveSnapshotAt("", picture.data(), 8, 8, asJpeg, LocalTime(2007, 5, 28, 13, 45, 1)), 0);
        EXPECT_EQ(SaveSnapshotAt(dir / "missing", picture.data(), 8, 8, asJpeg, LocalTime(2007, 5, 28, 13, 45, 1)), 0);
        // SaveSnapshot takes the current time, so only its result and the empty folder are
        // checked.
        EXPECT_EQ(SaveSnapshot(dir / "missing/deeper", picture.data(), 8, 8, asJpeg), 0);
    }
    // A failing save creates no folders and no files.
    EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));
}

TEST(Snapshot, AWriteThatFailsMidwayLeavesTheFolderAsItWas)
{
    // Both forms of a 640 x 480 picture are far larger than the limit: the
    // write stops inside the pixels. The folder is empty, or holds an earlier
    // snapshot of the same name; either way it is left as it was, with no
    // partial picture and no temporary file.
    const std::time_t when = LocalTime(2007, 5, 28, 13, 45, 1);
    const auto noise = [](uint32_t seed) {
        std::vector<uint8_t> p(640 * 480 * 3);
        for (uint8_t &b : p) {
            // Pseudo-random bytes, taking the top byte of each step, keep both formats far above
            // the 4096-byte limit, since noise does not compress.
            seed = seed * 1664525u + 1013904223u;
            b = static_cast<uint8_t>(seed >> 24);
        }
        return p;
    };
    const std::vector<uint8_t> earlier = noise(1), later = noise(2);
    constexpr rlim_t kLimit = 4096;
    for (int asJpeg : {0, 1}) {
        for (bool withEarlier : {false, true}) {
            SCOPED_TRACE(testing::Message() << "asJpeg " << asJpeg << ", earlier file " << withEarlier);
            TempDir dir;
            if (withEarlier) {
                // Saved before the limit exists, so the earlier file is complete.
                ASSERT_EQ(SaveSnapshotAt(dir.Path(), earlier.data(), 640, 480, asJpeg, when), 1);
            }
            const auto before = FolderFiles(dir.Path());
            for (const auto &[name, bytes] : before)
                ASSERT_GT(bytes.size(), kLimit) << name;
            int saved = -1;
            {
                // The limit is scoped to the save alone and is lifted before the folder is read
                // back.
                FileSizeLimit limit(kLimit);
                ASSERT_TRUE(limit.Set());
                saved = SaveSnapshotAt(dir.Path(), later.data(), 640, 480, asJpeg, when);
            }
            EXPECT_EQ(saved, 0);
            const auto after = FolderFiles(dir.Path());
            // The after state must match the before state in names, sizes and bytes: no partial
            // picture and no leftover temporary file.
            EXPECT_EQ(Sizes(after), Sizes(before));
            EXPECT_TRUE(after == before) << "a file's bytes changed";
        }
    }
}
