// Fuzz target: recording files (.qzr) written by the recorders' file writer
// with frames the input chooses (picture sizes, channels, video loss, times,
// sizes; closed with their index or left as a recording in progress), then
// taken apart by the tests' independent reader: it must find no fault, and
// every field as written.
#include "fuzz_check.h"

#include "core/helpers.h"
#include "recording/qzr_reader.h"
#include "recording/record_file.h"
#include "support/temp_dir.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

using namespace vexlo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Made once for the whole run, so every input writes into the same folder; each file is
    // removed once it has been read back.
    static const test::TempDir folder;
    FuzzedDataProvider in(data, size);
    const uint8_t kind = in.ConsumeBool() ? kRecordKindAlarm : kRecordKindManual;
    const bool close = in.ConsumeBool();
    const std::string address = in.ConsumeRandomLengthString(24);
    const std::string user = in.ConsumeRandomLengthString(24);

    CRecordFile file(kind);
    FUZZ_CHECK(file.Create(folder.Path() + "/", "fuzz"));
    // The header's return is the offset where frame data begins, so it also opens the offset count
    // kept below.
    uint32_t offset = file.WriteFileHeader(address, user);
    FUZZ_CHECK(offset == kRecordContentsOffset);
    struct Written {
        PreAlarmFrameRecord record;
        std::string jpeg;
    };
    std::vector<Written> frames;
    // Each frame gets an 8-byte index entry whose first four bytes hold its start offset; the
    // entry written after a frame holds where the next one would start, so only the first n
    // entries go to WriteFrameIndex.
    std::vector<uint8_t> index(8, 0);
    PutLe32(index.data(), offset);
    while (in.remaining_bytes() > 0 && frames.size() < 8) {
        Written w;
        PreAlarmFrameRecord &r = w.record;
        r.dwFrameNumber = static_cast<uint32_t>(frames.size() + 1);
        r.bySelectedChannel = in.ConsumeIntegral<uint8_t>();
        // Only bit 0 is kept, the video-loss flag the reader reports.
        r.dwFlags = in.ConsumeIntegral<uint8_t>() & 1;
        r.dwTimeStamp = in.ConsumeIntegral<uint32_t>();
        r.wWidth = in.ConsumeIntegral<uint16_t>();
        r.wHeight = in.ConsumeIntegral<uint16_t>();
        w.jpeg = in.ConsumeRandomLengthString(600);
        r.dwJpegSize = static_cast<uint32_t>(w.jpeg.size());
        const uint32_t written = file.WriteFrame(r, reinterpret_cast<const uint8_t *>(w.jpeg.data()), r.dwJpegSize);
        // A frame's bytes are its header plus the picture: a header of H bytes and a 20-byte
        // picture move the offset on by H + 20.
        FUZZ_CHECK(written == RecordFrameHeaderSize(r) + r.dwJpegSize);
        offset += written;
        index.resize(index.size() + 8, 0);
        PutLe32(index.data() + 8 * (frames.size() + 1), offset);
        frames.push_back(std::move(w));
    }
    const auto n = static_cast<uint32_t>(frames.size());
    // Without the index and the count the file stays a recording in progress, and the reader must
    // say it is not closed and count 0.
    if (close) {
        FUZZ_CHECK(file.WriteFrameIndex(index.data(), n * 8, n) == 1);
        FUZZ_CHECK(file.UpdateHeaderCount(n, n ? frames.back().record.dwTimeStamp : 0) == 1);
    }
    // The path is taken before Close and read back afterwards.
    const std::string path = file.Path();
    file.Close();
    const std::string bytes = test::ReadFileBytes(path);
    std::filesystem::remove(path);

    const test::QzrFile q = test::ReadQzr(bytes);
    for (const std::string &error : q.errors)
        std::fprintf(stderr, "reader: %s\n", error.c_str());
    FUZZ_CHECK(q.errors.empty());
    FUZZ_CHECK(q.magic == kRecordMagic && q.recordKind == kind && q.reservedZero);
    // The user name is stored in exactly 16 bytes, cut or padded with zeros: "bob" reads back as
    // "bob" and 13 zero bytes.
    FUZZ_CHECK(q.user16 == (user + std::string(16, '\0')).substr(0, 16));
    uint8_t expectedAddress[4];
    SplitToIntegers(address, expectedAddress, ".");
    FUZZ_CHECK(std::equal(std::begin(expectedAddress), std::end(expectedAddress), q.address));
    FUZZ_CHECK(q.closed == close && q.headerCount == (close ? n : 0));
    // The first frame's time is expected even when the file is left open; with no frames it is 0.
    FUZZ_CHECK(q.firstTimeStamp == (n ? frames.front().record.dwTimeStamp : 0));
    FUZZ_CHECK(q.frames.size() == n);
    for (size_t i = 0; i < n; ++i) {
        const PreAlarmFrameRecord &r = frames[i].record;
        const test::QzrFrame &f = q.frames[i];
        FUZZ_CHECK(f.frameNumber == r.dwFrameNumber && f.jpegSize == r.dwJpegSize && f.width == r.wWidth &&
                   f.height == r.wHeight && f.timeStamp == r.dwTimeStamp && f.channel == r.bySelectedChannel &&
                   f.videoLoss == ((r.dwFlags & 1) != 0) && f.jpeg == frames[i].jpeg);
    }
    return 0;
}
