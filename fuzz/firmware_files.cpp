// Fuzz target: the firmware files. Bit 0 of the first byte chooses the form:
// 0, the rest is an image file, read from memory and from a file; 1, the next
// three bytes mark which rows of the 16-channel part table are present in a
// private folder (bit n: row n), and the rest is cut into that many part files.
#include "fuzz_check.h"

#include "firmware/core/firmware_files.h"
#include "support/temp_dir.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

using namespace vexlo;

namespace {

void CheckImage(std::string_view bytes)
{
    const ImageReadResult fromMemory = ParseFirmwareImage(bytes);
    static const test::TempDir folder;
    const std::string path = folder / "KERNEL.BIN";
    test::WriteFileBytes(path, std::string(bytes));
    const ImageReadResult fromFile = ReadFirmwareImageFile(path);
    FUZZ_CHECK(fromMemory.textId == fromFile.textId);
    if (fromMemory.textId != 0) {
        FUZZ_CHECK(fromMemory.textId == kTextReadFirmwareFailed && fromMemory.image.records.empty());
        return;
    }
    // Accepted: the records tile the file exactly, with named types.
    const FirmwareImage &image = fromMemory.image;
    FUZZ_CHECK(!image.records.empty() && image.records.size() <= kMaxImageRecords);
    FUZZ_CHECK(image.fileSize == bytes.size());
    size_t at = 0;
    for (size_t i = 0; i < image.records.size(); ++i) {
        const FirmwareRecord &r = image.records[i];
        FUZZ_CHECK(r.type == FirmwarePartType::Boot || r.type == FirmwarePartType::Kernel ||
                   r.type == FirmwarePartType::Html);
        at += kImageWordBytes;
        FUZZ_CHECK(bytes.substr(at, r.data.size()) == r.data);
        FUZZ_CHECK(fromFile.image.records[i].data == r.data);
        at += r.data.size();
    }
    FUZZ_CHECK(at == bytes.size());
}

void CheckParts(const uint8_t *data, size_t size)
{
    if (size < 3)
        return;
    const uint32_t mask = data[0] | (data[1] << 8) | (uint32_t{data[2]} << 16);
    const std::string_view rest(reinterpret_cast<const char *>(data + 3), size - 3);
    static const test::TempDir root;
    const std::string folder = root / "parts";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    std::vector<int> rows;
    for (int row = 0; row < kFirmwarePartRows; ++row)
        if (mask & (1u << row))
            rows.push_back(row);
    std::vector<std::string> contents;
    size_t at = 0;
    for (size_t i = 0; i < rows.size(); ++i) {
        const size_t len = i + 1 == rows.size() ? rest.size() - at : (rest.size() - at) / 2;
        contents.emplace_back(rest.substr(at, len));
        at += len;
        const std::string name = PartFileName(PartTable::Channels16, rows[i]);
        if (!name.empty())
            test::WriteFileBytes(folder + "/" + name, contents.back());
    }
    const PartsLoadResult loaded = LoadFirmwareParts(folder, PartTable::Channels16);
    std::vector<size_t> expected; // indexes into rows of the rows that have a file
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i] < kFirmwarePartRows - 1)
            expected.push_back(i);
    FUZZ_CHECK((loaded.textId == 0) == !expected.empty());
    FUZZ_CHECK(loaded.parts.parts.size() == expected.size());
    uint64_t total = 0;
    for (size_t i = 0; i < expected.size(); ++i) {
        FUZZ_CHECK(loaded.parts.parts[i].row == rows[expected[i]]);
        FUZZ_CHECK(loaded.parts.parts[i].data == contents[expected[i]]);
        total += contents[expected[i]].size();
    }
    FUZZ_CHECK(loaded.parts.totalBytes == total);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    if ((data[0] & 1) == 0)
        CheckImage(std::string_view(reinterpret_cast<const char *>(data + 1), size - 1));
    else
        CheckParts(data + 1, size - 1);
    return 0;
}
