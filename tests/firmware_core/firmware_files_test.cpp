/*
 * Checks the firmware file readers: parsing one image built from type-and-length records, reading
 * that image from disk, and loading a folder of separate part files by product table. Helpers
 * build record bytes in memory, so each table row states its input and the records expected back.
 * Part loading runs in temporary folders, where each file present is matched to its row by exact
 * name. Every result carries a text id, 0 on success, which the tests compare with the named
 * failure constants.
 */
#include "firmware/core/firmware_files.h"

#include "platform/bytes.h"
#include "support/non_regular_files.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vexlo {
namespace {

// Builds a record's 4-byte little-endian header, with the length in the upper bits and the type in
// the low 4. Example: type 1 and length 16 give 0x101, bytes 01 01 00 00, as in the table's KERNEL
// row.
std::string Word(uint32_t type, uint32_t length)
{
    std::string w(4, '\0');
    PutLe32(reinterpret_cast<uint8_t *>(w.data()), (length << 4) | type);
    return w;
}

// The header's length is the data's size, so a record always takes exactly 4 + size bytes.
std::string Record(uint32_t type, const std::string &data)
{
    return Word(type, static_cast<uint32_t>(data.size())) + data;
}

// Gives count one-byte records of type 1, used to probe the bound where 255 records parse and 256
// are refused.
std::string Records(size_t count)
{
    std::string s;
    for (size_t i = 0; i < count; ++i)
        s += Record(1, "x");
    return s;
}

struct ImageCase {
    const char *name;
    std::string bytes;
    int textId;
    // Lists each record's expected type and data length in file order; it is empty for rows that
    // must fail.
    std::vector<std::pair<FirmwarePartType, size_t>> records; // type and length, on success
};

TEST(FirmwareImage, ReadsAndRefusesByTable)
{
    using T = FirmwarePartType;
    // The BOOT row writes its word by hand: 5000 << 4 is 0x13880 with type 0, little-endian 80 38
    // 01 00. The huge-length row announces far more bytes than follow and must be refused.
    const std::vector<ImageCase> cases = {
        {"empty file", "", kTextReadFirmwareFailed, {}},
        {"one KERNEL word 0x101", std::string("\x01\x01\x00\x00", 4) + std::string(16, 'k'), 0, {{T::Kernel, 16}}},
        {"BOOT of 5000 from 80 38 01 00", std::string("\x80\x38\x01\x00", 4) + std::string(5000, 'b'), 0,
         {{T::Boot, 5000}}},
        {"zero-length record kept, next word follows", Record(4, "") + Record(0, "bb"), 0, {{T::Html, 0}, {T::Boot, 2}}},
        {"types repeat, file order kept", Record(1, "a") + Record(0, "bc") + Record(1, "d"), 0,
         {{T::Kernel, 1}, {T::Boot, 2}, {T::Kernel, 1}}},
        {"255 records", Records(255), 0, std::vector<std::pair<T, size_t>>(255, {T::Kernel, 1})},
        {"256 records", Records(256), kTextReadFirmwareFailed, {}},
        {"record runs past the end", Word(1, 17) + std::string(16, 'k'), kTextReadFirmwareFailed, {}},
        {"record word cut", Record(1, "abc") + std::string("\x01\x01", 2), kTextReadFirmwareFailed, {}},
        {"huge length, few bytes", Word(1, 0x0FFFFFFF) + "abc", kTextReadFirmwareFailed, {}},
        {"type 2 is not sent by any road", Record(2, "mcu"), kTextReadFirmwareFailed, {}},
        {"unknown type after good records", Record(1, "k") + Record(15, "z"), kTextReadFirmwareFailed, {}},
    };
    for (const ImageCase &c : cases) {
        SCOPED_TRACE(c.name);
        const ImageReadResult r = ParseFirmwareImage(c.bytes);
        EXPECT_EQ(r.textId, c.textId);
        // A failed parse must leave no records, even when good records came before the bad one, as
        // in the unknown-type row.
        if (c.textId != 0) {
            EXPECT_TRUE(r.image.records.empty());
            continue;
        }
        // fileSize counts the whole input, record words included, and chunkSize is expected to be
        // 900 for every image.
        EXPECT_EQ(r.image.fileSize, c.bytes.size());
        EXPECT_EQ(r.image.chunkSize, 900u);
        ASSERT_EQ(r.image.records.size(), c.records.size());
        // Records are expected back to back, so `at` steps over each 4-byte word and then the
        // data. In the "types repeat" row, the data sit at offsets 4, 9 and 15.
        size_t at = 0;
        for (size_t i = 0; i < c.records.size(); ++i) {
            EXPECT_EQ(r.image.records[i].type, c.records[i].first);
            at += 4;
            EXPECT_EQ(r.image.records[i].data, c.bytes.substr(at, c.records[i].second));
            at += c.records[i].second;
        }
    }
}

TEST(FirmwareImage, FileReadMatchesMemoryAndMissingFileIs4047)
{
    const test::TempDir dir;
    // The records take 905, 5004 and 5 bytes, for a 5914-byte file.
    const std::string bytes = Record(0, std::string(901, 'b')) + Record(1, std::string(5000, 'k')) + Record(4, "h");
    test::WriteFileBytes(dir / "KERNEL.BIN", bytes);
    const ImageReadResult r = ReadFirmwareImageFile(dir / "KERNEL.BIN");
    ASSERT_EQ(r.textId, 0);
    ASSERT_EQ(r.image.records.size(), 3u);
    EXPECT_EQ(r.image.records[1].data, std::string(5000, 'k'));
    EXPECT_EQ(r.image.fileSize, bytes.size());

    EXPECT_EQ(ReadFirmwareImageFile(dir / "MISSING.BIN").textId, kTextOpenFirmwareFailed);
    // Dropping the final byte leaves the last record one byte short. That is a read failure,
    // distinct from the open failure of a missing file.
    test::WriteFileBytes(dir / "CUT.BIN", bytes.substr(0, bytes.size() - 1));
    EXPECT_EQ(ReadFirmwareImageFile(dir / "CUT.BIN").textId, kTextReadFirmwareFailed);

    // A pipe or a device chosen as the image is refused as not openable, at once.
    for (const test::SpecialFile kind : {test::SpecialFile::Pipe, test::SpecialFile::Device}) {
        SCOPED_TRACE(test::SpecialFileName(kind));
        const std::string path = dir / (std::string("SPECIAL") + (kind == test::SpecialFile::Pipe ? "P" : "D"));
        // MakeSpecialFile can fail where special files cannot be made, and the kind is then
        // skipped rather than failed.
        if (!test::MakeSpecialFile(kind, path))
            continue; // no device nodes here
        EXPECT_EQ(test::ReadWithoutWaiting(path, [&] { return ReadFirmwareImageFile(path).textId; }),
                  kTextOpenFirmwareFailed);
    }
}

// Each product code maps to one table. The expected names differ only in row 0's kernel, and the
// other rows are shared.
TEST(FirmwareParts, TableRowsByProduct)
{
    struct Row {
        const char *product;
        PartTable table;
        const char *kernel;
    } rows[] = {{"K9P2", PartTable::Channels16, "KERNEL16.BIN"},
                {"K9P4", PartTable::Channels8, "KERNEL8.BIN"},
                {"K9P6", PartTable::Channels4, "KERNEL4.BIN"}};
    for (const Row &r : rows) {
        SCOPED_TRACE(r.product);
        ASSERT_EQ(PartTableFor(r.product), r.table);
        const std::vector<std::string> expected = {
            r.kernel,    "BOOT.BIN",  "MCU.BIN",   "QX087.BIN", "QX008.BIN",  "HTML.BIN",  "LANGU1.GZ",
            "LANGU2.GZ", "LANGU3.GZ", "LANGU4.GZ", "LANGU5.GZ", "LANGU6.GZ",  "LANGU7.GZ", "LANGU8.GZ",
            "LANGU9.GZ", "LANGU10.GZ", "LANGU11.GZ", "PLAYER.BIN", ""};
        // The last row's name is empty, and PartFileName must return it as "".
        for (int row = 0; row < kFirmwarePartRows; ++row)
            EXPECT_EQ(PartFileName(r.table, row), expected[static_cast<size_t>(row)]) << row;

        // A folder with every file: all 18 load, in row order, with their bytes.
        const test::TempDir dir;
        uint64_t total = 0;
        // Every row but the empty last one gets a file of row*7 copies of one letter. Row 0 is
        // therefore an empty file that must still load, and the sizes sum to 7*(0+1+...+17) =
        // 1071.
        for (int row = 0; row < kFirmwarePartRows - 1; ++row) {
            test::WriteFileBytes(dir / expected[static_cast<size_t>(row)], std::string(static_cast<size_t>(row * 7), 'a' + row));
            total += static_cast<uint64_t>(row * 7);
        }
        const PartsLoadResult loaded = LoadFirmwareParts(dir.Path(), r.table);
        ASSERT_EQ(loaded.textId, 0);
        ASSERT_EQ(loaded.parts.parts.size(), 18u);
        for (size_t i = 0; i < 18; ++i) {
            // Parts come back in row order, each keeping its row index.
            EXPECT_EQ(loaded.parts.parts[i].row, i);
            EXPECT_EQ(loaded.parts.parts[i].data, std::string(i * 7, static_cast<char>('a' + i)));
        }
        EXPECT_EQ(loaded.parts.totalBytes, total);
    }
    // An unknown code and a lower-case code both map to None. PartFileName gives "" both for None
    // and for a row past the table.
    EXPECT_EQ(PartTableFor("K3T1"), PartTable::None);
    EXPECT_EQ(PartTableFor("k9p2"), PartTable::None);
    EXPECT_EQ(PartFileName(PartTable::None, 1), "");
    EXPECT_EQ(PartFileName(PartTable::Channels16, 19), "");
}

// A folder holding any subset of the part files loads just the files found; only finding none is
// an error.
TEST(FirmwareParts, MissingEmptyAndForeignFiles)
{
    {
        SCOPED_TRACE("only BOOT.BIN: one part, row 1");
        const test::TempDir dir;
        test::WriteFileBytes(dir / "BOOT.BIN", "boot");
        const PartsLoadResult r = LoadFirmwareParts(dir.Path(), PartTable::Channels4);
        ASSERT_EQ(r.textId, 0);
        ASSERT_EQ(r.parts.parts.size(), 1u);
        // BOOT.BIN is row 1, so it loads alone with its 4 bytes.
        EXPECT_EQ(r.parts.parts[0].row, 1);
        EXPECT_EQ(r.parts.totalBytes, 4u);
    }
    {
        SCOPED_TRACE("an empty part file loads with size 0");
        const test::TempDir dir;
        test::WriteFileBytes(dir / "HTML.BIN", "");
        test::WriteFileBytes(dir / "PLAYER.BIN", "pp");
        const PartsLoadResult r = LoadFirmwareParts(dir.Path(), PartTable::Channels16);
        ASSERT_EQ(r.textId, 0);
        ASSERT_EQ(r.parts.parts.size(), 2u);
        EXPECT_EQ(r.parts.parts[0].row, 5);
        EXPECT_TRUE(r.parts.parts[0].data.empty());
        EXPECT_EQ(r.parts.parts[1].row, 17);
        EXPECT_EQ(r.parts.totalBytes, 2u);
    }
    {
        SCOPED_TRACE("8 channels: KERNEL16.BIN ignored, KERNEL8.BIN is row 0; names are case-exact");
        const test::TempDir dir;
        test::WriteFileBytes(dir / "KERNEL16.BIN", "16");
        test::WriteFileBytes(dir / "kernel8.bin", "lower");
        // Neither the 16-channel kernel nor the lower-case name matches row 0 of the 8-channel
        // table, so nothing loads.
        EXPECT_EQ(LoadFirmwareParts(dir.Path(), PartTable::Channels8).textId, kTextNoFirmwarePart);
        test::WriteFileBytes(dir / "KERNEL8.BIN", "8");
        const PartsLoadResult r = LoadFirmwareParts(dir.Path(), PartTable::Channels8);
        ASSERT_EQ(r.parts.parts.size(), 1u);
        EXPECT_EQ(r.parts.parts[0].row, 0);
        EXPECT_EQ(r.parts.parts[0].data, "8");
    }
    {
        SCOPED_TRACE("no part at all: 4111");
        const test::TempDir dir;
        test::WriteFileBytes(dir / "KERNEL.BIN", "image");
        EXPECT_EQ(LoadFirmwareParts(dir.Path(), PartTable::Channels16).textId, kTextNoFirmwarePart);
        // A missing folder and the None table give the same no-part text as a folder with no
        // matching file.
        EXPECT_EQ(LoadFirmwareParts(dir / "missing", PartTable::Channels16).textId, kTextNoFirmwarePart);
        EXPECT_EQ(LoadFirmwareParts(dir.Path(), PartTable::None).textId, kTextNoFirmwarePart);
    }
    {
        SCOPED_TRACE("a folder in place of a part file is skipped");
        const test::TempDir dir;
        // A directory named like a part file is not loaded, while the next file still loads at its
        // own row.
        std::filesystem::create_directory(dir / "MCU.BIN");
        test::WriteFileBytes(dir / "QX087.BIN", "q");
        const PartsLoadResult r = LoadFirmwareParts(dir.Path(), PartTable::Channels16);
        ASSERT_EQ(r.parts.parts.size(), 1u);
        EXPECT_EQ(r.parts.parts[0].row, 3);
    }
}

} // namespace
} // namespace vexlo
