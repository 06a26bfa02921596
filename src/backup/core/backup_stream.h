// The network backup's wire and file rules, as pure functions over plain data:
//
// - /NetworkBk.cgi's reply: no status line, no header; from its first byte a
//   stream of blocks, each an 8-byte header {u32 LE length, u32 LE type}. Type 3
//   carries `length` data bytes; type 1 ends the data; type 6 is the device's
//   abort; any other type is a bare header (its length is not data).
//   NetworkBkParser takes the stream in slices of any size and hands data out
//   in pieces of at most kBackupPieceSize bytes, so no block, however long,
//   needs more than one receive buffer.
// - The request line and header of /NetworkBk.cgi.
// - The progress percent of a download.
// - The backup file's name: "CH%.2d_%.4d.dvr" (first free n in 1..9999), else
//   "CH%.2d_Temp.dvr"; the file is created exclusively, so an existing file is
//   never truncated.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <string_view>

namespace vexlo {

inline constexpr size_t kBackupPieceSize = 2048; // the largest data piece handed out
inline constexpr size_t kBlockHeaderSize = 8;

enum : uint32_t { kBlockEnd = 1, kBlockData = 3, kBlockAbort = 6 };

// One step of the parser.
struct BlockEvent {
    enum class Kind {
        None,      // the slice was used up; feed more
        Data,      // `data`: the next piece of a type-3 block (1..kBackupPieceSize bytes)
        BlockDone, // a type-3 block is complete (`length` its data length; also for length 0)
        Skipped,   // a header of another type (`type`, `length`), nothing consumed after it
        End,       // type 1
        Abort,     // type 6
    };
    Kind kind = Kind::None;
    std::span<const uint8_t> data;
    uint32_t type = 0;
    uint32_t length = 0;
};

class NetworkBkParser {
public:
    // Consumes bytes from the front of `input` up to the next event; `*consumed`
    // tells how many. Call again with the rest until the event is None. After End
    // or Abort the parser is finished: it consumes nothing more and returns None.
    BlockEvent Next(std::span<const uint8_t> input, size_t *consumed);

    bool Finished() const { return m_bFinished; }
    // Bytes still wanted to complete the current header or data block (never 0
    // before the end): a receive asks for at most this many, and at most the
    // buffer's size.
    size_t Wanted() const;

private:
    BlockEvent Continue(std::span<const uint8_t> rest, size_t *consumed);

    uint8_t m_abyHeader[kBlockHeaderSize] = {};
    size_t m_uHeaderHave = 0;
    uint32_t m_dwDataLength = 0;  // of the block being read
    uint32_t m_dwDataLeft = 0;    // its bytes still to come
    bool m_bInData = false;
    bool m_bFinished = false;
};

// ((total * 100) >> 20) / sizeMB in 64-bit unsigned arithmetic, low 8 bits
// kept (a device sending more than asked for wraps: 300 is carried as 44).
// A size of 0 gives 0.
uint8_t BackupPercent(uint64_t totalBytes, uint32_t sizeMB);

struct NetworkBkQuery {
    std::string sessionId; // may be empty: "Cookie=" stays
    int year = 2000, month = 1, day = 1, hour = 0, minute = 0, second = 0;
    int diskNumber = 0;   // bit number in the disk map
    int channelIndex = 0; // 0-based
    int sizeMB = 0;
};

// "Cookie=%s&Year=%d&Month=%d&Day=%d&Hour=%d&Minute=%d&Second=%d&Num=%d&CH=%d&Size=%d".
std::string NetworkBkQueryText(const NetworkBkQuery &query);
// The whole request: request line, the fixed header lines with `hostAddress`,
// CR LF after each, an empty line. No body.
std::string NetworkBkRequest(const NetworkBkQuery &query, std::string_view hostAddress);

// "CH%.2d_%.4d.dvr" for channel (1-based) and n; "CH%.2d_Temp.dvr" for n = 0.
std::string BackupFileName(int channel, int n);
// The first name in `folder` for which `exists` is false (n = 1..9999), else
// the Temp name. `exists` defaults to std::filesystem::exists.
std::filesystem::path NextBackupFile(const std::filesystem::path &folder, int channel,
                                     const std::function<bool(const std::filesystem::path &)> &exists = {});

struct CreatedBackupFile {
    bool ok = false;
    std::filesystem::path path; // the file made (empty when !ok)
    int error = 0;              // errno of the last failed create
};
// Creates the next free backup file in `folder` exclusively (O_CREAT|O_EXCL):
// a name that appears between the choice and the create makes the next name
// be tried, so no existing file is ever opened or truncated. The Temp name,
// when it exists already, is not reused: the create then fails with EEXIST.
CreatedBackupFile CreateBackupFile(const std::filesystem::path &folder, int channel,
                                   const std::function<bool(const std::filesystem::path &)> &exists = {});

} // namespace vexlo
