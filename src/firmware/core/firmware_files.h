// The two forms of a device's new firmware, read whole into memory before any
// byte goes to the device:
//
// - the image file (families B, C and D): records back to back from the first
//   byte to the last, each a little-endian 32-bit word (bits 0-3 the part type,
//   bits 4-31 the data length) followed by that many data bytes; no header,
//   padding, checksum or end marker. Types 0 BOOT, 1 KERNEL, 4 HTML.
// - the part folder (family A): fixed file names, one table of 19 rows per DVR
//   size; the row index is the type number the upload sends.
//
// Reading checks every length against the bytes that are there before anything
// is allocated, and refuses (text 4057) a record that runs past the end of the
// file, more records than the one-byte count holds, and a type that the upload
// cannot name (it would go out under another part's type). Pure over its input;
// no thread of its own.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vexlo {

// Text ids of the reading failures.
inline constexpr int kTextOpenFirmwareFailed = 4047;
inline constexpr int kTextReadFirmwareFailed = 4057;
inline constexpr int kTextNoFirmwarePart = 4111;

enum class FirmwarePartType : uint8_t { Boot = 0, Kernel = 1, Html = 4 };

// The image's chunk size on the chunked road.
inline constexpr uint32_t kImageChunkBytes = 900;
// At most this many records (the count is one byte).
inline constexpr size_t kMaxImageRecords = 255;
inline constexpr size_t kImageWordBytes = 4;

struct FirmwareRecord {
    FirmwarePartType type = FirmwarePartType::Kernel;
    std::string data; // exactly the record's bytes
};

// FirmwareImageUpload: the image in memory.
struct FirmwareImage {
    std::vector<FirmwareRecord> records; // file order
    uint32_t fileSize = 0;               // record words included: the progress total
    uint32_t chunkSize = kImageChunkBytes;
};

// Where the image's bytes come from: a file, or memory (tests, fuzzing).
class ImageSource {
public:
    virtual ~ImageSource() = default;
    virtual uint64_t Size() const = 0;
    // Exactly `length` bytes at `offset` into `out`; false when they cannot be read.
    virtual bool Read(uint64_t offset, char *out, size_t length) = 0;
};

struct ImageReadResult {
    int textId = 0; // 0 on success, else 4047 or 4057
    FirmwareImage image;
};

// Two passes: the first walks the record words, seeking over the data, and
// checks count, types and lengths against the source's size; the second
// allocates exactly the checked lengths and reads the data.
ImageReadResult ReadFirmwareImage(ImageSource &source);
// The same over a file; 4047 when it cannot be opened. The file is closed
// before this returns.
ImageReadResult ReadFirmwareImageFile(const std::string &path);
// The same over bytes in memory.
ImageReadResult ParseFirmwareImage(std::string_view bytes);

// ---- part folders -----------------------------------------------------------

inline constexpr int kFirmwarePartRows = 19;

// FirmwarePartTable by channel count.
enum class PartTable { None, Channels16, Channels8, Channels4 };

// By product id: K9P2 16 channels, K9P4 8, K9P6 4; None for any other.
PartTable PartTableFor(std::string_view productId);
// The file name of `row` in `table`; empty for row 18, a row out of range or None.
std::string PartFileName(PartTable table, int row);

struct FirmwarePart {
    uint8_t row = 0; // the type number sent
    std::string data;
};

struct FirmwareParts {
    std::vector<FirmwarePart> parts; // loaded rows, in row order
    uint64_t totalBytes = 0;         // the progress total
};

struct PartsLoadResult {
    int textId = 0; // 0 on success, else 4111
    FirmwareParts parts;
};

// Loads every part file of `table` that is in `folder` (joined with "/") and
// can be read whole; missing or unreadable files are skipped. 4111 when none
// was loaded (or `table` is None).
PartsLoadResult LoadFirmwareParts(const std::string &folder, PartTable table);

} // namespace vexlo
