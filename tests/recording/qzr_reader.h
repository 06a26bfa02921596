// An independent reader of recording files for the tests: it takes the file
// apart by the published layout alone (no code of the writer), checks every
// field it can check by itself and reports what it found, so that the tests can
// compare the rest with what was fed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vexlo::test {

struct QzrFrame {
    uint32_t offset = 0; // of the frame record from the start of the file
    uint32_t flags = 0;
    uint32_t frameNumber = 0;
    uint32_t jpegSize = 0;
    uint16_t width = 0;
    uint16_t height = 0;
    uint32_t timeStamp = 0;
    uint8_t channel = 0;
    bool videoLoss = false;
    uint16_t headerLength = 0; // where the JPEG starts within the record, less 2
    std::string jpeg;
};

struct QzrFile {
    // Header fields.
    uint16_t magic = 0, headerLength = 0;
    std::string model;               // 4 bytes at 4
    bool reservedZero = false;       // bytes 8..23
    uint16_t time[8] = {};           // local time when the header was written
    uint32_t firstTimeStamp = 0, lastTimeStamp = 0, headerCount = 0;
    uint8_t address[4] = {};
    uint16_t value23 = 0;
    uint8_t byte58 = 0, recordKind = 0;
    std::string user16;              // the 16 bytes at 60, as stored
    uint32_t headerFlags = 0;
    uint32_t stub0 = 0, stub1 = 0;
    uint16_t marker = 0;

    bool closed = false;             // an index and its count end the file
    std::vector<QzrFrame> frames;
    std::vector<uint32_t> index;     // the offsets of the index entries
    std::vector<std::string> errors; // every inconsistency found
};

inline uint16_t ReadU16(const std::string &b, size_t at)
{
    return static_cast<uint16_t>(static_cast<uint8_t>(b[at]) | (static_cast<uint8_t>(b[at + 1]) << 8));
}
inline uint32_t ReadU32(const std::string &b, size_t at)
{
    return ReadU16(b, at) | (static_cast<uint32_t>(ReadU16(b, at + 2)) << 16);
}

// Reads one frame record at `at`, the fields taken in flag-bit order. Returns the
// bytes it spans, 0 when it does not fit in `end`.
inline size_t ReadQzrFrame(const std::string &b, size_t at, size_t end, QzrFrame &f, std::vector<std::string> &errors)
{
    auto error = [&](const std::string &what) { errors.push_back("frame at " + std::to_string(at) + ": " + what); };
    if (at + 4 > end)
        return 0;
    f.offset = static_cast<uint32_t>(at);
    f.flags = ReadU32(b, at);
    size_t p = 4;
    auto need = [&](size_t n) { return at + p + n <= end; };
    struct Field {
        uint32_t bit;
        int size;
    } const fields[] = {{0x1, 4}, {0x2, 4}, {0x4, 2}, {0x8, 2}, {0x10, 4}, {0x20, 1},
                        {0x40, 1}, {0x80, 1}, {0x800, 1}, {0x20000000, 2}, {0x40000000, 2}};
    if ((f.flags & ~0xE00008FFu) != 0)
        error("flag bits outside the defined set");
    if (!(f.flags & 0x80000000u))
        error("bit 31 not set");
    uint16_t magic = 0, lengthField = 0;
    size_t lengthFieldAt = 0;
    for (const Field &fd : fields) {
        if (!(f.flags & fd.bit))
            continue;
        if (!need(static_cast<size_t>(fd.size)))
            return 0;
        const size_t q = at + p;
        switch (fd.bit) {
        case 0x1: f.frameNumber = ReadU32(b, q); break;
        case 0x2: f.jpegSize = ReadU32(b, q); break;
        case 0x4: f.width = ReadU16(b, q); break;
        case 0x8: f.height = ReadU16(b, q); break;
        case 0x10: f.timeStamp = ReadU32(b, q); break;
        case 0x20: f.channel = static_cast<uint8_t>(b[q]); break;
        case 0x40:
            if (b[q] != 0)
                error("byte of bit 6 not 0");
            break;
        case 0x80:
            if (b[q] != 5)
                error("byte of bit 7 not 5");
            break;
        case 0x800:
            f.videoLoss = true;
            if (b[q] != 1)
                error("video-loss byte not 1");
            break;
        case 0x20000000: magic = ReadU16(b, q); break;
        case 0x40000000:
            lengthField = ReadU16(b, q);
            lengthFieldAt = p;
            break;
        }
        p += static_cast<size_t>(fd.size);
    }
    if (magic != 0x5158)
        error("frame magic");
    if (lengthField != lengthFieldAt + 4)
        error("header length field");
    f.headerLength = lengthField;
    if (!need(4))
        return 0;
    uint16_t sum = 0;
    for (size_t i = 0; i < p; ++i)
        sum = static_cast<uint16_t>(sum + static_cast<uint8_t>(b[at + i]));
    if (ReadU16(b, at + p) != sum)
        error("checksum");
    if (ReadU16(b, at + p + 2) != 0xFFFF)
        error("marker after the checksum");
    p += 4;
    if (!need(f.jpegSize))
        return 0;
    f.jpeg = b.substr(at + p, f.jpegSize);
    return p + f.jpegSize;
}

inline QzrFile ReadQzr(const std::string &b)
{
    QzrFile q;
    if (b.size() < 90) {
        q.errors.push_back("shorter than the file header");
        return q;
    }
    q.magic = ReadU16(b, 0);
    q.headerLength = ReadU16(b, 2);
    q.model = b.substr(4, 4);
    q.reservedZero = b.substr(8, 16) == std::string(16, '\0');
    for (int i = 0; i < 8; ++i)
        q.time[i] = ReadU16(b, 24 + 2 * static_cast<size_t>(i));
    q.firstTimeStamp = ReadU32(b, 40);
    q.lastTimeStamp = ReadU32(b, 44);
    q.headerCount = ReadU32(b, 48);
    for (int i = 0; i < 4; ++i)
        q.address[i] = static_cast<uint8_t>(b[52 + static_cast<size_t>(i)]);
    q.value23 = ReadU16(b, 56);
    q.byte58 = static_cast<uint8_t>(b[58]);
    q.recordKind = static_cast<uint8_t>(b[59]);
    q.user16 = b.substr(60, 16);
    q.headerFlags = ReadU32(b, 76);
    q.stub0 = ReadU32(b, 80);
    q.stub1 = ReadU32(b, 84);
    q.marker = ReadU16(b, 88);

    // A closed file ends with its index and count; a file still recording (or cut
    // short) has the count 0 in its header and frames up to its end.
    size_t framesEnd = b.size();
    if (q.headerCount > 0 || (b.size() == 94 && ReadU32(b, 90) == 0)) {
        const uint32_t count = ReadU32(b, b.size() - 4);
        if (count != q.headerCount)
            q.errors.push_back("index count differs from the header count");
        if (b.size() < 94 + size_t{count} * 8) {
            q.errors.push_back("index larger than the file");
            return q;
        }
        q.closed = true;
        framesEnd = b.size() - 4 - size_t{count} * 8;
        for (uint32_t k = 0; k < count; ++k) {
            q.index.push_back(ReadU32(b, framesEnd + 8 * size_t{k}));
            if (ReadU32(b, framesEnd + 8 * size_t{k} + 4) != 0)
                q.errors.push_back("index entry's second word not 0");
        }
    }
    size_t at = 90;
    while (at < framesEnd) {
        QzrFrame f;
        const size_t used = ReadQzrFrame(b, at, framesEnd, f, q.errors);
        if (used == 0) {
            q.errors.push_back("partial frame at " + std::to_string(at));
            break;
        }
        if (f.frameNumber != q.frames.size() + 1)
            q.errors.push_back("frame number " + std::to_string(f.frameNumber) + " out of order");
        q.frames.push_back(std::move(f));
        at += used;
    }
    if (q.closed) {
        if (q.index.size() != q.frames.size())
            q.errors.push_back("index entries differ from the frames");
        for (size_t k = 0; k < q.index.size() && k < q.frames.size(); ++k)
            if (q.index[k] != q.frames[k].offset)
                q.errors.push_back("index entry " + std::to_string(k) + " does not point at its frame");
    }
    return q;
}

} // namespace vexlo::test
