#include "liveview/frame_header_encoder.h"
#include "liveview/picture_bytes.h"
#include "liveview/stream_framer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <vector>

using namespace vexlo;

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Cat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const auto &p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

Bytes Slice(const Bytes &b, size_t from, size_t to)
{
    return Bytes(b.begin() + static_cast<long>(from), b.begin() + static_cast<long>(std::min(to, b.size())));
}

Bytes Jpeg(size_t size, uint8_t seed, uint8_t fourth = 0xDB)
{
    return test::PictureBytes(size, seed, fourth);
}

Bytes Header(bool newForm, uint32_t length, uint8_t channel)
{
    if (newForm)
        return EncodeRtphNewHeader({.dwFrameLength = length, .byStreamMode = channel, .dwTimeValue = 1000u + channel});
    return EncodeRtphFlagHeader({.dwFrameLength = length, .dwTimeValue = 1000u + channel, .byStreamMode = channel});
}

Bytes Frame(bool newForm, const Bytes &jpeg, uint8_t channel)
{
    return Cat({Header(newForm, static_cast<uint32_t>(jpeg.size()), channel), jpeg});
}

// Hands out the scripted chunks; a chunk larger than the reader's room is split
// as TCP would split it. -1 when the script is used up.
class ScriptedReader final : public IStreamReader {
public:
    std::deque<Bytes> chunks;
    std::vector<size_t> capacities;

    int Receive(uint8_t *buffer, size_t capacity) override
    {
        capacities.push_back(capacity);
        if (chunks.empty() || capacity == 0)
            return -1;
        Bytes &c = chunks.front();
        const size_t n = std::min(capacity, c.size());
        std::memcpy(buffer, c.data(), n);
        if (n == c.size())
            chunks.pop_front();
        else
            c.erase(c.begin(), c.begin() + static_cast<long>(n));
        return static_cast<int>(n);
    }
};

constexpr size_t kGuard = 4096;

struct FramerFixture : ::testing::Test {
    CFrameHeaderParser parser;
    std::atomic<uint32_t> received{0};
    StreamFramer framer{parser, received};
    ScriptedReader reader;
    // The slot with guard bytes behind it, so a write past the slot shows.
    Bytes slotMemory = Bytes(kSocketSlotSize + kGuard, 0xEE);
    RTPH_Struct record;
    uint32_t frameLength = 0;

    void UseNewForm(bool on) { parser.m_bNewHeader = on ? 1 : 0; }

    FramerResult Next()
    {
        return framer.NextFrame(reader, std::span<uint8_t>(slotMemory.data(), kSocketSlotSize), record, frameLength);
    }
    Bytes Picture() const { return Slice(slotMemory, 0, frameLength); }
    bool GuardIntact() const
    {
        return std::all_of(slotMemory.begin() + kSocketSlotSize, slotMemory.end(), [](uint8_t b) { return b == 0xEE; });
    }
    void ExpectFrame(const Bytes &jpeg, uint8_t channel)
    {
        ASSERT_EQ(Next(), FramerResult::Frame);
        EXPECT_EQ(frameLength, jpeg.size());
        EXPECT_TRUE(Picture() == jpeg);
        EXPECT_EQ(record.byStreamMode, channel);
        EXPECT_EQ(record.dwTimeStamp, (1000u + channel) * 5u);
    }
};

// A read may end anywhere: at every byte of the first header, of the first
// picture and of the second header, both frames still arrive whole.
TEST_F(FramerFixture, SplitAtEveryByteOffsetBothForms)
{
    for (bool newForm : {true, false}) {
        const Bytes j1 = Jpeg(300, 1), j2 = Jpeg(200, 2), j3 = Jpeg(100, 3);
        const Bytes f1 = Frame(newForm, j1, 1), f2 = Frame(newForm, j2, 2), f3 = Frame(newForm, j3, 3);
        const Bytes stream = Cat({f1, f2});
        for (size_t k = 1; k < stream.size(); ++k) {
            SCOPED_TRACE(::testing::Message() << "new form " << newForm << " split at " << k);
            CFrameHeaderParser p;
            p.m_bNewHeader = newForm;
            std::atomic<uint32_t> count{0};
            StreamFramer f(p, count);
            ScriptedReader r;
            r.chunks = {Slice(stream, 0, k), Slice(stream, k, stream.size()), f3};
            for (const auto &[jpeg, channel] : {std::pair{j1, 1}, std::pair{j2, 2}}) {
                ASSERT_EQ(f.NextFrame(r, std::span<uint8_t>(slotMemory.data(), kSocketSlotSize), record, frameLength),
                          FramerResult::Frame);
                ASSERT_EQ(frameLength, jpeg.size());
                EXPECT_TRUE(Picture() == jpeg);
                EXPECT_EQ(record.byStreamMode, channel);
            }
        }
    }
}

// The whole stream in reads of one size, from single bytes to more than a read
// takes: every picture arrives byte-equal.
TEST_F(FramerFixture, StreamInReadsOfAnySize)
{
    const size_t sizes[] = {10, 300, 3000, 1400, 9000, 1386};
    for (bool newForm : {true, false}) {
        Bytes stream;
        std::vector<Bytes> jpegs;
        for (size_t i = 0; i < std::size(sizes); ++i) {
            jpegs.push_back(Jpeg(sizes[i], static_cast<uint8_t>(i)));
            stream = Cat({stream, Frame(newForm, jpegs.back(), static_cast<uint8_t>(i))});
        }
        stream = Cat({stream, Frame(newForm, Jpeg(50, 9), 9)}); // lets the last picture's read happen
        for (size_t chunk : {1, 2, 3, 5, 13, 46, 700, 1399, 1400, 5000}) {
            SCOPED_TRACE(::testing::Message() << "new form " << newForm << " reads of " << chunk);
            CFrameHeaderParser p;
            p.m_bNewHeader = newForm;
            std::atomic<uint32_t> count{0};
            StreamFramer f(p, count);
            ScriptedReader r;
            for (size_t at = 0; at < stream.size(); at += chunk)
                r.chunks.push_back(Slice(stream, at, at + chunk));
            for (size_t i = 0; i < jpegs.size(); ++i) {
                SCOPED_TRACE(i);
                ASSERT_EQ(f.NextFrame(r, std::span<uint8_t>(slotMemory.data(), kSocketSlotSize), record, frameLength),
                          FramerResult::Frame);
                ASSERT_EQ(frameLength, jpegs[i].size());
                EXPECT_TRUE(Picture() == jpegs[i]);
                EXPECT_EQ(record.byStreamMode, i);
            }
        }
    }
}

TEST_F(FramerFixture, TwoFramesInOneReadAndTheCarryOfTheNextHeader)
{
    UseNewForm(true);
    const Bytes j1 = Jpeg(400, 1), j2 = Jpeg(500, 2), j3 = Jpeg(60, 3);
    const Bytes f2 = Frame(true, j2, 2), f3 = Frame(true, j3, 3);
    reader.chunks = {Cat({Frame(true, j1, 1), f2, Slice(f3, 0, 5)}), Slice(f3, 5, f3.size()), Frame(true, j1, 4)};

    ExpectFrame(j1, 1);
    // The slot holds the picture; the rest of the read waits for the next header.
    EXPECT_EQ(framer.CarryCount(), f2.size() + 5);
    EXPECT_EQ(reader.capacities, (std::vector<size_t>{kStreamReadSize}));
    EXPECT_EQ(received.load(), f2.size() + 5 + Frame(true, j1, 1).size());

    // The carried bytes come first; the next receive only fills the room behind them.
    ExpectFrame(j2, 2);
    EXPECT_EQ(reader.capacities[1], kStreamReadSize - f2.size() - 5);
    EXPECT_EQ(framer.CarryCount(), 5u + (f3.size() - 5));
    ExpectFrame(j3, 3);
}

TEST_F(FramerFixture, PictureBeginningFFD8FFE0IsDropped)
{
    for (bool newForm : {true, false}) {
        SCOPED_TRACE(newForm ? "new form" : "flag form");
        CFrameHeaderParser p;
        p.m_bNewHeader = newForm;
        std::atomic<uint32_t> count{0};
        StreamFramer f(p, count);
        const Bytes j1 = Jpeg(700, 1, 0xE0), j2 = Jpeg(300, 2), j3 = Jpeg(300, 3);
        reader.chunks = {Frame(newForm, j1, 1), Frame(newForm, j2, 2), Frame(newForm, j3, 3)};
        ASSERT_EQ(f.NextFrame(reader, std::span<uint8_t>(slotMemory.data(), kSocketSlotSize), record, frameLength),
                  FramerResult::Frame);
        EXPECT_TRUE(Picture() == j2);
        EXPECT_FALSE(f.InResync());
    }
    // Over several reads the new form recovers through its rejected-header path:
    // the picture's second read is no header, the skip ends at its FF D9.
    UseNewForm(true);
    const Bytes big = Frame(true, Jpeg(3000, 5, 0xE0), 5), j2 = Jpeg(300, 2);
    reader.chunks = {Slice(big, 0, 1400), Slice(big, 1400, 2800), Slice(big, 2800, big.size()), Frame(true, j2, 2),
                     Frame(true, j2, 3)};
    ExpectFrame(j2, 2);
}

// Input that does not begin FF D8 behind a header is skipped through the next
// FF D9. The rest of the read in which the skip begins is dropped unscanned, so
// junk or a rejected header in front of a frame costs that frame and the one
// whose end marker the skip meets first. The marker that ends a skip may be cut
// by the end of a read, its FF and D9 in two reads: the skip still ends there,
// so that a stream arriving in small pieces is not skipped for good.
TEST_F(FramerFixture, ResynchronisesOnTheNextPictureEnd)
{
    const Bytes j1 = Jpeg(100, 1), j2 = Jpeg(300, 2), j3 = Jpeg(300, 3), j4 = Jpeg(200, 4);
    const Bytes junk(900, 0x41);
    auto frame = [&](bool newForm, const Bytes &j, uint8_t ch) { return Frame(newForm, j, ch); };
    const Bytes big = Jpeg(kSocketSlotSize + 1, 7);
    const Bytes oversize = Cat({Header(false, static_cast<uint32_t>(big.size()), 1), big});
    std::deque<Bytes> bytewise;
    for (uint8_t b : Cat({Header(true, 50, 1), Bytes{0x12, 0x34}, Bytes(40, 0x41), Bytes{0xFF, 0xD9},
                          frame(true, j2, 2), frame(true, j3, 3)}))
        bytewise.push_back(Bytes{b});
    struct Case {
        const char *name;
        bool newForm;
        std::deque<Bytes> chunks;
        std::vector<std::pair<Bytes, uint8_t>> expected;
    } cases[] = {
        {"two bytes after a header that are not FF D8", true,
         {Cat({Header(true, 50, 1), Bytes{0x12, 0x34}, junk}), Cat({junk, Bytes{0xFF, 0xD9}, frame(true, j2, 2)}),
          frame(true, j3, 3)},
         {{j2, 2}}},
        {"the same in the flag form", false,
         {Cat({Header(false, 50, 1), Bytes{0x12, 0x34}}), Cat({junk, Bytes{0xFF, 0xD9}, frame(false, j2, 2)}),
          frame(false, j3, 3)},
         {{j2, 2}}},
        {"junk between frames", true,
         {frame(true, j1, 1), Cat({junk, frame(true, j2, 2)}), frame(true, j3, 3), frame(true, j4, 4),
          frame(true, j1, 5)},
         {{j1, 1}, {j4, 4}}},
        {"a rejected header between frames", true,
         {frame(true, j1, 1), Cat({EncodeRtphNewHeader({.wVersion = 2, .dwFrameLength = 300}), frame(true, j2, 2)}),
          frame(true, j3, 3), frame(true, j4, 4), frame(true, j1, 5)},
         {{j1, 1}, {j4, 4}}},
        {"an oversize picture whose FF ends a read", false,
         {Slice(oversize, 0, oversize.size() - 1),
          Cat({Slice(oversize, oversize.size() - 1, oversize.size()), frame(false, j2, 2)}), frame(false, j3, 3)},
         {{j2, 2}}},
        {"junk behind a header, in reads of one byte", true, bytewise, {{j2, 2}}},
        {"junk ending FF FF D9, cut after the first FF", true,
         {Cat({Header(true, 50, 1), Bytes{0x12, 0x34, 0x41, 0xFF}}), Cat({Bytes{0xFF, 0xD9}, frame(true, j1, 1)}),
          frame(true, j3, 3)},
         {{j1, 1}}},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.name);
        CFrameHeaderParser p;
        p.m_bNewHeader = c.newForm;
        std::atomic<uint32_t> count{0};
        StreamFramer f(p, count);
        ScriptedReader r;
        r.chunks = c.chunks;
        for (const auto &[jpeg, channel] : c.expected) {
            SCOPED_TRACE(channel);
            ASSERT_EQ(f.NextFrame(r, std::span<uint8_t>(slotMemory.data(), kSocketSlotSize), record, frameLength),
                      FramerResult::Frame);
            EXPECT_TRUE(Picture() == jpeg);
            EXPECT_EQ(record.byStreamMode, channel);
        }
    }
}

// A length larger than a slot is never written past the slot: the picture is
// skipped and the next one taken.
TEST_F(FramerFixture, OversizeLengthSkippedWithoutWritingPastTheSlot)
{
    UseNewForm(false);
    struct Case {
        uint32_t announced;
        size_t body;
        bool delivered;
    } cases[] = {
        {0x00200000, 110000, false},
        {kSocketSlotSize + 1, kSocketSlotSize + 1, false},
        {kSocketSlotSize, kSocketSlotSize, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.announced);
        CFrameHeaderParser p;
        std::atomic<uint32_t> count{0};
        StreamFramer f(p, count);
        std::fill(slotMemory.begin(), slotMemory.end(), 0xEE);
        const Bytes big = Jpeg(c.body, 7), j2 = Jpeg(500, 2);
        ScriptedReader r;
        r.chunks = {Cat({Header(false, c.announced, 1), big, Frame(false, j2, 2)}), Frame(false, j2, 3)};
        ASSERT_EQ(f.NextFrame(r, std::span<uint8_t>(slotMemory.data(), kSocketSlotSize), record, frameLength),
                  FramerResult::Frame);
        EXPECT_TRUE(GuardIntact());
        EXPECT_TRUE(Picture() == (c.delivered ? big : j2));
    }
}

TEST_F(FramerFixture, ReceiveFailuresPerPhase)
{
    UseNewForm(true);
    const Bytes f1 = Frame(true, Jpeg(3000, 1), 1);
    struct Case {
        const char *name;
        std::deque<Bytes> chunks;
        FramerResult result;
    } cases[] = {
        {"nothing at all", {}, FramerResult::HeaderReceiveFailed},
        {"a header and nothing behind it", {Slice(f1, 0, 12)}, FramerResult::HeaderReceiveFailed},
        {"half a header", {Slice(f1, 0, 5)}, FramerResult::HeaderReceiveFailed},
        {"cut mid-picture", {Slice(f1, 0, 2000)}, FramerResult::TailReceiveFailed},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.name);
        CFrameHeaderParser p;
        p.m_bNewHeader = 1;
        std::atomic<uint32_t> count{0};
        StreamFramer f(p, count);
        ScriptedReader r;
        r.chunks = c.chunks;
        EXPECT_EQ(f.NextFrame(r, std::span<uint8_t>(slotMemory.data(), kSocketSlotSize), record, frameLength),
                  c.result);
    }
}

// A full read of bytes that begin FF D8 but are no header leaves no room to
// read more: the stream ends instead of going round without reading.
TEST_F(FramerFixture, FullCarryEndsTheStream)
{
    UseNewForm(true);
    Bytes full(kStreamReadSize, 0x20);
    full[0] = 0xFF;
    full[1] = 0xD8;
    reader.chunks = {full, Frame(true, Jpeg(100, 1), 1)};
    EXPECT_EQ(Next(), FramerResult::HeaderReceiveFailed);
    EXPECT_EQ(reader.capacities, (std::vector<size_t>{kStreamReadSize}));
}

TEST_F(FramerFixture, VideoLossFrameWithLengthIsDelivered)
{
    UseNewForm(false);
    const Bytes j = Jpeg(600, 4);
    reader.chunks = {Cat({EncodeRtphFlagHeader({.dwFrameLength = 600, .byImageSize = 0, .byStreamMode = 1, .bVideoLoss = true}), j}),
                     Frame(false, j, 2)};
    ASSERT_EQ(Next(), FramerResult::Frame);
    EXPECT_TRUE(Picture() == j);
    EXPECT_EQ(record.bVideoLoss, 1);
    EXPECT_EQ(record.dwHeaderFlags, 0x1809u);
}

} // namespace
