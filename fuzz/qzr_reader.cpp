// Fuzz target: the tests' independent reader of recording files (.qzr), on any
// bytes: it must report what it finds, never read outside the file.
#include "fuzz_check.h"

#include "recording/qzr_reader.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char *>(data), size);
    const vexlo::test::QzrFile q = vexlo::test::ReadQzr(bytes);
    size_t frameBytes = 0;
    for (const vexlo::test::QzrFrame &f : q.frames) {
        FUZZ_CHECK(f.offset >= 90 && f.offset < size);
        FUZZ_CHECK(f.jpeg.size() == f.jpegSize);
        frameBytes += f.jpeg.size();
    }
    FUZZ_CHECK(frameBytes <= size);
    return 0;
}
