// Fuzz target: the player's reader of recordings and backup files, fed in
// pieces whose sizes the input's first byte chooses: every picture it lists
// lies inside the bytes fed.
#include "fuzz_check.h"

#include "media_scanner.h"

using namespace vexlo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const size_t piece = 1 + data[0] % 64;
    player::CMediaScanner scanner;
    for (size_t at = 1; at < size; at += piece)
        scanner.Feed(reinterpret_cast<const char *>(data) + at, std::min(piece, size - at));
    FUZZ_CHECK(scanner.BytesFed() <= size - 1);
    for (const player::MediaFrame &f : scanner.Frames()) {
        FUZZ_CHECK(f.size > 0 && f.size <= player::kMaxMediaPicture);
        FUZZ_CHECK(f.offset + f.size <= size - 1);
        FUZZ_CHECK(data[1 + f.offset] == 0xFF && data[2 + f.offset] == 0xD8);
    }
    return 0;
}
