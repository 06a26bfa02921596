// The block-stream parser fed whole, byte by byte and in odd slices; the
// percent; the request text; the backup file names and their exclusive create.
#include "backup/core/backup_stream.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace vexlo {
namespace {

// Builds one stream block: the length, then the type, each as 4 little-endian bytes, then the
// data. The data is not checked against the length, so Block(5000, 3) alone is a bare header. For
// example, Block(2, 3, "ok") gives 02 00 00 00 03 00 00 00 'o' 'k'.
std::string Block(uint32_t length, uint32_t type, const std::string &data = "")
{
    std::string s;
    for (uint32_t v : {length, type})
        for (int i = 0; i < 4; ++i)
            s += static_cast<char>((v >> (8 * i)) & 0xFF);
    return s + data;
}

// What ParseSliced saw. maxPiece is the largest single Data piece, and consumed is the sum of
// every `used` the parser reported.
struct Parsed {
    std::string data;              // every Data piece, in order
    std::vector<std::string> marks; // "done<len>", "skip<type>:<len>", "end", "abort"
    size_t maxPiece = 0;
    size_t consumed = 0;
};

// Offers the stream to one parser in slices of `slice` bytes. Each slice is passed to Next again
// and again, trimmed by the bytes it used, until Next reports None. The next slice starts at the
// next offset of the whole stream, so a header split across slices must be held by the parser
// itself.
Parsed ParseSliced(const std::string &stream, size_t slice)
{
    Parsed p;
    NetworkBkParser parser;
    std::span<const uint8_t> all(reinterpret_cast<const uint8_t *>(stream.data()), stream.size());
    for (size_t at = 0; at < all.size(); at += slice) {
        std::span<const uint8_t> in = all.subspan(at, std::min(slice, all.size() - at));
        for (;;) {
            size_t used = 0;
            const BlockEvent e = parser.Next(in, &used);
            p.consumed += used;
            in = in.subspan(used);
            using K = BlockEvent::Kind;
            // None means this slice can give nothing more.
            if (e.kind == K::None)
                break;
            if (e.kind == K::Data) {
                p.data.append(reinterpret_cast<const char *>(e.data.data()), e.data.size());
                p.maxPiece = std::max(p.maxPiece, e.data.size());
            } else if (e.kind == K::BlockDone) {
                p.marks.push_back("done" + std::to_string(e.length));
            } else if (e.kind == K::Skipped) {
                p.marks.push_back("skip" + std::to_string(e.type) + ":" + std::to_string(e.length));
            } else {
                p.marks.push_back(e.kind == K::End ? "end" : "abort");
            }
        }
    }
    return p;
}

// Each case must give the same data and marks however the bytes arrive.
TEST(NetworkBkParser, BlockSequencesInEverySlicing)
{
    const std::string a(1000, 'a'), b(2048, 'b'), big(5000, 'z');
    struct Case {
        const char *name;
        std::string stream;
        std::string data;
        std::vector<std::string> marks;
    } cases[] = {
        {"end first", Block(0, 1), "", {"end"}},
        {"1000, 0, 2048, end", Block(1000, 3, a) + Block(0, 3) + Block(2048, 3, b) + Block(0, 1), a + b,
         {"done1000", "done0", "done2048", "end"}},
        // A bare header of another type consumes nothing after it.
        {"type 2 length 5 skipped", Block(3, 3, "xyz") + Block(5, 2) + Block(2, 3, "pq") + Block(0, 1), "xyzpq",
         {"done3", "skip2:5", "done2", "end"}},
        {"abort", Block(4, 3, "abcd") + Block(0, 6) + Block(9, 3, "ignored!!"), "abcd", {"done4", "abort"}},
        // Longer than the receive buffer: handed out in pieces, nothing lost.
        {"oversize block", Block(5000, 3, big) + Block(0, 1), big, {"done5000", "end"}},
        {"nothing after end is read", Block(0, 1) + Block(4, 3, "late"), "", {"end"}},
        {"cut in a header", Block(2, 3, "ok") + std::string("\x05\0\0", 3), "ok", {"done2"}},
    };
    for (const auto &c : cases) {
        // The slicings are: the whole stream in one slice (size + 1), one byte at a time, 3 bytes
        // (which splits every 8-byte header), and 2049 (one past a 2,048-byte block, so block
        // edges fall mid-slice).
        for (size_t slice : {c.stream.size() + 1, size_t{1}, size_t{3}, size_t{2049}}) {
            SCOPED_TRACE(std::string(c.name) + " slice " + std::to_string(slice));
            const Parsed p = ParseSliced(c.stream, slice);
            EXPECT_EQ(p.data, c.data);
            EXPECT_EQ(p.marks, c.marks);
            // A Data piece never exceeds kBackupPieceSize, even for the 5000-byte block or a
            // 2049-byte slice.
            EXPECT_LE(p.maxPiece, kBackupPieceSize);
        }
    }
}

// Traces the read size the parser asks for. A fresh parser wants the 8 header bytes. After 5 of
// them it wants the remaining 3. Once the header of a 5000-byte block is complete, it wants
// kBackupPieceSize rather than 5000.
TEST(NetworkBkParser, WantedNeverAsksPastTheBlockOrTheBuffer)
{
    NetworkBkParser parser;
    EXPECT_EQ(parser.Wanted(), 8u);
    const std::string s = Block(5000, 3);
    size_t used = 0;
    parser.Next({reinterpret_cast<const uint8_t *>(s.data()), 5}, &used);
    EXPECT_EQ(parser.Wanted(), 3u);
    parser.Next({reinterpret_cast<const uint8_t *>(s.data()) + 5, 3}, &used);
    EXPECT_EQ(parser.Wanted(), kBackupPieceSize);

    // A block whose data is all in (or an empty one) still wants the next
    // header while its completion is pending: never 0 before the end.
    for (const uint32_t length : {4u, 0u}) {
        SCOPED_TRACE(length);
        NetworkBkParser p;
        const std::string b = Block(length, 3) + std::string(length, 'd');
        std::span<const uint8_t> in(reinterpret_cast<const uint8_t *>(b.data()), b.size());
        bool done = false;
        for (;;) {
            const BlockEvent e = p.Next(in, &used);
            in = in.subspan(used);
            // The parser never reports 0 while a block's completion is still to be reported.
            EXPECT_GT(p.Wanted(), 0u);
            done = done || e.kind == BlockEvent::Kind::BlockDone;
            if (e.kind == BlockEvent::Kind::None && in.empty())
                break;
        }
        EXPECT_TRUE(done);
        // Once the block is reported done, it wants a whole new header again.
        EXPECT_EQ(p.Wanted(), 8u);
    }
}

// The expected values follow a shift to megabytes, a division by the size, and a keep of the low
// byte. For 3 MB of size 1: 300, whose low byte is 300 - 256 = 44. For 5 MB of 10: 50. For one
// byte short of 1 MB: 99, truncated. A size of 0 yields 0.
TEST(BackupPercent, ShiftsDividesAndKeepsTheLowByte)
{
    struct Case {
        uint64_t total;
        uint32_t size;
        int percent;
    } cases[] = {{1000, 1, 0},      {3048, 1, 0},          {1u << 20, 1, 100}, {(1u << 20) / 2, 1, 50},
                 {3u << 20, 1, 44}, {5u << 20, 10, 50},    {123, 0, 0},        {(1u << 20) - 1, 1, 99}};
    for (const auto &c : cases)
        EXPECT_EQ(BackupPercent(c.total, c.size), c.percent) << c.total << "/" << c.size;
}

TEST(NetworkBkRequest, ExactText)
{
    NetworkBkQuery q;
    q.year = 2026;
    q.month = 3;
    q.day = 4;
    q.hour = 5;
    q.minute = 6;
    q.second = 7;
    q.diskNumber = 5;
    q.channelIndex = 2;
    q.sizeMB = 10;
    EXPECT_EQ(NetworkBkQueryText(q), "Cookie=&Year=2026&Month=3&Day=4&Hour=5&Minute=6&Second=7&Num=5&CH=2&Size=10");
    q.sessionId = "AB12";
    EXPECT_EQ(NetworkBkRequest(q, "10.0.0.9"),
              "GET /NetworkBk.cgi?Cookie=AB12&Year=2026&Month=3&Day=4&Hour=5&Minute=6&Second=7&Num=5&CH=2&Size=10 "
              "HTTP/1.1\r\nAccept: */* \r\nAccept-Language: zh-tw\r\nAccept-Encoding: gzip, deflate\r\n"
              "User-Agent: Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1; SV1; .NET CLR 1.1.4322)\r\n"
              "Host: 10.0.0.9\r\nConnection: Keep-Alive\r\n\r\n");
}

// Numbers 1 to 4 of channel 3 exist, so the first free number is 5. Channel 12 has none, so it
// gets 0001.
TEST(BackupFileName, FirstFreeNumberElseTemp)
{
    test::TempDir dir;
    const std::filesystem::path folder = dir.Path();
    for (int n = 1; n <= 4; ++n)
        test::WriteFileBytes((folder / BackupFileName(3, n)).string(), "old");
    EXPECT_EQ(NextBackupFile(folder, 3).filename(), "CH03_0005.dvr");
    EXPECT_EQ(NextBackupFile(folder, 12).filename(), "CH12_0001.dvr");
    // Every numbered name taken (told by the predicate, not 9999 files).
    const auto allTaken = [](const std::filesystem::path &p) { return p.filename() != "CH03_Temp.dvr"; };
    // When the predicate calls every numbered name taken, the choice falls back to the Temp name.
    EXPECT_EQ(NextBackupFile(folder, 3, allTaken).filename(), "CH03_Temp.dvr");
    const CreatedBackupFile temp = CreateBackupFile(folder, 3, allTaken);
    ASSERT_TRUE(temp.ok);
    EXPECT_EQ(temp.path.filename(), "CH03_Temp.dvr");
    // The Temp name taken as well: refused, never truncated.
    test::WriteFileBytes(temp.path.string(), "keep");
    // With Temp also on disk, the create fails with EEXIST and the existing file keeps its bytes.
    const CreatedBackupFile none = CreateBackupFile(folder, 3, allTaken);
    EXPECT_FALSE(none.ok);
    EXPECT_EQ(none.error, EEXIST);
    EXPECT_EQ(test::ReadFileBytes(temp.path.string()), "keep");
}

// The predicate calls every name free, but the create itself must refuse the existing CH03_0001.
TEST(BackupFileName, AFileAppearingBeforeTheCreateIsNotTruncated)
{
    test::TempDir dir;
    const std::filesystem::path folder = dir.Path();
    // The choice saw CH03_0001 free, but it appeared before the create.
    test::WriteFileBytes((folder / "CH03_0001.dvr").string(), "someone else's");
    const auto staleView = [](const std::filesystem::path &) { return false; };
    const CreatedBackupFile made = CreateBackupFile(folder, 3, staleView);
    ASSERT_TRUE(made.ok);
    // The refused name is passed over, so the next number, 0002, is created empty.
    EXPECT_EQ(made.path.filename(), "CH03_0002.dvr");
    EXPECT_EQ(test::ReadFileBytes((folder / "CH03_0001.dvr").string()), "someone else's");
    EXPECT_EQ(std::filesystem::file_size(made.path), 0u);
    // A folder that does not exist: refused with its error.
    const CreatedBackupFile bad = CreateBackupFile(folder / "missing", 3);
    EXPECT_FALSE(bad.ok);
    EXPECT_EQ(bad.error, ENOENT);
}

} // namespace
} // namespace vexlo
