/*
 * Reads a device's new firmware into memory, either from an image file or from a part folder, and
 * checks every size before any data bytes are allocated. ReadFirmwareImage works over the
 * ImageSource interface, so FileSource (a file read with pread) and MemorySource (a byte view)
 * share one parser; the two wrappers only choose the source and, for files, the open-failure text.
 * Parsing runs in two passes: the first notes each record's word and data offset, the second reads
 * the data into records of exactly the checked size. On the part side, a product id maps to a
 * table, each table row maps to a file name, and only the rows that can be read whole are loaded.
 */
#include "firmware/core/firmware_files.h"

#include "platform/bytes.h"
#include "platform/files.h"

#include <cerrno>
#include <cstring>
#include <limits>
#include <unistd.h>

namespace vexlo {
namespace {

// The largest size the wire can carry: the requests print sizes as signed
// 32-bit numbers, and the image's file size is a 32-bit progress total.
constexpr uint64_t kMaxWireBytes = std::numeric_limits<int32_t>::max();

// The only type numbers in the file that have a FirmwarePartType; any other value in a word's low
// four bits makes the whole image fail with 4057.
bool IsNamedType(uint32_t type)
{
    return type == static_cast<uint32_t>(FirmwarePartType::Boot) ||
           type == static_cast<uint32_t>(FirmwarePartType::Kernel) ||
           type == static_cast<uint32_t>(FirmwarePartType::Html);
}

// The image file, opened by the shared opener: a pipe or a device at the
// chosen name is refused at once, not waited on.
class FileSource final : public ImageSource {
public:
    explicit FileSource(const std::string &path)
    {
        off_t size = 0;
        // A negative size from the opener also counts as not open, so IsOpen is false and Size()
        // is 0.
        m_bOpen = OpenFileToRead(path, m_fd, size).ok && size >= 0;
        m_size = m_bOpen ? static_cast<uint64_t>(size) : 0;
    }
    bool IsOpen() const { return m_bOpen; }
    uint64_t Size() const override { return m_size; }
    bool Read(uint64_t offset, char *out, size_t length) override
    {
        // pread may return fewer bytes than asked, so the loop keeps reading at the advanced
        // offset; EINTR retries, while a return of 0 (the file ended before `length` bytes) or any
        // other error gives false.
        while (length > 0) {
            const ssize_t n = ::pread(m_fd.Get(), out, length, static_cast<off_t>(offset));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false;
            out += n;
            offset += static_cast<uint64_t>(n);
            length -= static_cast<size_t>(n);
        }
        return true;
    }

private:
    UniqueFd m_fd;
    bool m_bOpen = false;
    uint64_t m_size = 0;
};

class MemorySource final : public ImageSource {
public:
    explicit MemorySource(std::string_view bytes) : m_bytes(bytes) {}
    uint64_t Size() const override { return m_bytes.size(); }
    bool Read(uint64_t offset, char *out, size_t length) override
    {
        // The offset is checked first and the length against what remains, so offset + length is
        // never computed and cannot wrap; a zero-length read at the very end succeeds without
        // touching `out`.
        if (offset > m_bytes.size() || length > m_bytes.size() - offset)
            return false;
        if (length != 0)
            std::memcpy(out, m_bytes.data() + offset, length);
        return true;
    }

private:
    std::string_view m_bytes;
};

// Pass 1's note of one record: its whole word and the offset where its data starts.
struct RecordPlace {
    uint32_t word;
    uint64_t dataOffset;
};

} // namespace

ImageReadResult ReadFirmwareImage(ImageSource &source)
{
    ImageReadResult result;
    const uint64_t size = source.Size();
    // Anything larger than INT32_MAX is refused before a byte is read, which also makes the
    // uint32_t fileSize below exact.
    if (size > kMaxWireBytes) {
        result.textId = kTextReadFirmwareFailed;
        return result;
    }
    // Pass 1: words only; the data is stepped over by its length, which must
    // lie inside the file.
    std::vector<RecordPlace> places;
    uint64_t position = 0;
    while (position < size) {
        uint8_t word[kImageWordBytes];
        // Fails on 1 to 3 trailing bytes that cannot hold a word, and on a 256th record, because
        // the 255 limit is met before that record's word is read.
        if (size - position < kImageWordBytes || places.size() == kMaxImageRecords ||
            !source.Read(position, reinterpret_cast<char *>(word), sizeof word)) {
            result.textId = kTextReadFirmwareFailed;
            return result;
        }
        position += kImageWordBytes;
        // Example: the bytes 31 12 00 00 give word 0x1231, type 1 (Kernel) and a length of 0x123 =
        // 291. The length check lets position land exactly on size, so when the loop ends the
        // records tile the file.
        const uint32_t value = GetLe32(word);
        const uint32_t length = value >> 4;
        if (!IsNamedType(value & 0xF) || length > size - position) {
            result.textId = kTextReadFirmwareFailed;
            return result;
        }
        places.push_back({value, position});
        position += length;
    }
    // An empty file has no records and is refused like a broken one.
    if (places.empty()) {
        result.textId = kTextReadFirmwareFailed;
        return result;
    }
    // Pass 2: exactly the checked lengths.
    FirmwareImage image;
    image.fileSize = static_cast<uint32_t>(size);
    image.records.reserve(places.size());
    for (const RecordPlace &place : places) {
        FirmwareRecord record;
        record.type = static_cast<FirmwarePartType>(place.word & 0xF);
        // This is the length checked in pass 1, so no allocation exceeds the file's size.
        record.data.resize(place.word >> 4);
        if (!source.Read(place.dataOffset, record.data.data(), record.data.size())) {
            result.textId = kTextReadFirmwareFailed;
            return result;
        }
        image.records.push_back(std::move(record));
    }
    result.image = std::move(image);
    return result;
}

ImageReadResult ReadFirmwareImageFile(const std::string &path)
{
    FileSource source(path);
    if (!source.IsOpen()) {
        ImageReadResult result;
        result.textId = kTextOpenFirmwareFailed;
        return result;
    }
    return ReadFirmwareImage(source);
}

ImageReadResult ParseFirmwareImage(std::string_view bytes)
{
    MemorySource source(bytes);
    return ReadFirmwareImage(source);
}

PartTable PartTableFor(std::string_view productId)
{
    if (productId == "K9P2")
        return PartTable::Channels16;
    if (productId == "K9P4")
        return PartTable::Channels8;
    if (productId == "K9P6")
        return PartTable::Channels4;
    return PartTable::None;
}

std::string PartFileName(PartTable table, int row)
{
    static constexpr const char *kFixedRows[] = {"BOOT.BIN", "MCU.BIN", "QX087.BIN", "QX008.BIN", "HTML.BIN"};
    // Row 18 (kFirmwarePartRows - 1) and rows outside 0 to 17 have no name. Row 0 is the table's
    // kernel, rows 1 to 5 come from kFixedRows, rows 6 to 16 are LANGU1.GZ to LANGU11.GZ (row 6
    // gives LANGU1.GZ), and row 17 is PLAYER.BIN.
    if (table == PartTable::None || row < 0 || row >= kFirmwarePartRows - 1)
        return {};
    if (row == 0) {
        switch (table) {
        case PartTable::Channels16: return "KERNEL16.BIN";
        case PartTable::Channels8: return "KERNEL8.BIN";
        case PartTable::Channels4: return "KERNEL4.BIN";
        case PartTable::None: return {};
        }
    }
    if (row <= 5)
        return kFixedRows[row - 1];
    if (row <= 16)
        return "LANGU" + std::to_string(row - 5) + ".GZ";
    return "PLAYER.BIN";
}

PartsLoadResult LoadFirmwareParts(const std::string &folder, PartTable table)
{
    PartsLoadResult result;
    for (int row = 0; row < kFirmwarePartRows; ++row) {
        const std::string name = PartFileName(table, row);
        if (name.empty())
            continue;
        FirmwarePart part;
        part.row = static_cast<uint8_t>(row);
        // An oversized part is dropped just like a missing one, so it never reaches the signed
        // 32-bit FileSize of the chunk road.
        if (!ReadWholeFile(folder + "/" + name, part.data).ok || part.data.size() > kMaxWireBytes)
            continue; // missing, unreadable, or too large to announce: not loaded
        result.parts.totalBytes += part.data.size();
        result.parts.parts.push_back(std::move(part));
    }
    // With table None every name is empty, so nothing loads and 4111 is set.
    if (result.parts.parts.empty())
        result.textId = kTextNoFirmwarePart;
    return result;
}

} // namespace vexlo
