// The records that pass between the client and the player program during play
// while downloading, on a Unix stream socket: each is {u32 length, u32 type,
// payload}, little-endian, `length` counting the payload only. The numbers are
// those of the player's window messages and hand-overs:
//   0x0100 HELLO {u32 process id}          player -> client, first record
//   1      PATH  {path bytes}              client -> player: play this file now
//   2      LOCK  {path bytes}              client -> player: the lock file to take
//   0x1200 START {}                        client -> player: a download begins
//   0x1201 ACK   {u32 report step in KB}   player -> client (0: the default step)
//   0x1202 DATA  {u64 bytes since the last notice}
//   0x1203 DONE  {u32 0 complete / 1 ended without complete data}
//   0x1204 ERROR {u32 code}  client -> player: 0xF0000002 network, 0xF0000003
//                file; player -> client: stop the notices of this download
// Paths travel whole; a record is at most kMaxLinkPayload bytes of payload.
//
// ParseLinkRecord is pure: it reads only the bytes it is given.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vexlo {

enum class LinkType : uint32_t {
    Hello = 0x0100,
    Path = 1,
    Lock = 2,
    Start = 0x1200,
    Ack = 0x1201,
    Data = 0x1202,
    Done = 0x1203,
    Error = 0x1204,
};

inline constexpr uint32_t kLinkNetworkError = 0xF0000002u;
inline constexpr uint32_t kLinkFileError = 0xF0000003u;
inline constexpr size_t kLinkHeaderSize = 8;
inline constexpr uint32_t kMaxLinkPayload = 65536;

struct LinkRecord {
    LinkType type = LinkType::Start;
    uint64_t value = 0; // HELLO, ACK, DATA, DONE, ERROR
    std::string path; // PATH, LOCK
};

enum class LinkParse { Ok, Incomplete, Bad };

struct LinkParseResult {
    LinkParse result = LinkParse::Incomplete;
    LinkRecord record;
    size_t consumed = 0; // bytes of the record (Ok), or of an unknown type to skip (Ok, skipped)
    bool skipped = false; // a well-framed record of a type we do not know
};

// Reads one record from the front of `bytes`. Bad: a payload longer than the
// limit, a known type whose payload has the wrong size, a path that is empty or
// holds a zero byte.
LinkParseResult ParseLinkRecord(const uint8_t *bytes, size_t size);

// The bytes of a connection, taken apart record by record (unknown types skipped).
class LinkRecordStream {
public:
    void Append(const char *bytes, size_t size) { m_buffer.append(bytes, size); }
    // Ok: `out` holds the next record. Incomplete: more bytes needed. Bad: the
    // connection is not to be trusted any further.
    LinkParse Next(LinkRecord &out);

private:
    std::string m_buffer;
};

std::string BuildLinkRecord(LinkType type, uint64_t value = 0);
std::string BuildLinkPath(LinkType type, std::string_view path); // PATH or LOCK

} // namespace vexlo
