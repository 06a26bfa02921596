// Fuzz target: the alarm sound's RIFF WAVE reader, and the looped fill of the
// output buffers from the sound it found.
#include "fuzz_check.h"

#include "liveview/alarm_sound.h"

#include <vector>

using namespace vexlo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::vector<uint8_t> file(data, data + size);
    const WaveParseResult r = ParseWave(file);
    if (r.result != WaveParse::Ok)
        return 0;
    const WaveFormat &f = r.format;
    FUZZ_CHECK(r.dataOffset <= size && r.dataSize > 0 && r.dataSize <= size - r.dataOffset);
    FUZZ_CHECK(f.wFormatTag == kWaveFormatPcm && (f.nChannels == 1 || f.nChannels == 2));
    FUZZ_CHECK((f.wBitsPerSample == 8 || f.wBitsPerSample == 16) && f.nSamplesPerSec != 0);
    FUZZ_CHECK(f.nBlockAlign == f.nChannels * f.wBitsPerSample / 8 && r.dataSize % f.nBlockAlign == 0);

    // The sound as the player holds it, looped into a few buffers from a
    // position taken from the file.
    const std::vector<uint8_t> samples(file.begin() + static_cast<long>(r.dataOffset),
                                       file.begin() + static_cast<long>(r.dataOffset + r.dataSize));
    std::vector<uint8_t> buffer(kAlarmBufferBytes);
    uint32_t position = f.nAvgBytesPerSec;
    for (int i = 0; i < 3; ++i) {
        const size_t start = position < samples.size() ? position : 0;
        LoopFill(samples, position, buffer);
        FUZZ_CHECK(position == (start + buffer.size()) % samples.size());
        for (size_t k = 0; k < buffer.size(); k += 97)
            FUZZ_CHECK(buffer[k] == samples[(start + k) % samples.size()]);
    }
    return 0;
}
