// The alarm sound the client plays by default: alarm.wav beside the program, a
// two-tone signal of our own (880 Hz and 660 Hz, a quarter second each, with
// soft edges so that the loop has no click), 8 kHz 16-bit mono PCM.
#include <QFile>
#include <QString>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

namespace {

void PutLe(std::string &out, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

} // namespace

bool WriteAlarmTone(const QString &path)
{
    constexpr uint32_t kRate = 8000;
    constexpr int kToneSamples = kRate / 4;
    constexpr int kEdgeSamples = 160; // 20 ms up and down
    constexpr double kTones[2] = {880.0, 660.0};
    constexpr double kPi = 3.14159265358979323846;

    std::string samples;
    for (double frequency : kTones) {
        for (int i = 0; i < kToneSamples; ++i) {
            const int edge = std::min(i, kToneSamples - 1 - i);
            const double envelope = edge < kEdgeSamples ? double(edge) / kEdgeSamples : 1.0;
            const double value = 0.6 * envelope * std::sin(2 * kPi * frequency * i / kRate);
            PutLe(samples, static_cast<uint16_t>(static_cast<int16_t>(std::lround(value * 32767))), 2);
        }
    }
    std::string file = "RIFF";
    PutLe(file, static_cast<uint32_t>(36 + samples.size()), 4);
    file += "WAVEfmt ";
    PutLe(file, 16, 4);
    PutLe(file, 1, 2);         // PCM
    PutLe(file, 1, 2);         // mono
    PutLe(file, kRate, 4);
    PutLe(file, kRate * 2, 4); // bytes per second
    PutLe(file, 2, 2);         // block alignment
    PutLe(file, 16, 2);        // bits
    file += "data";
    PutLe(file, static_cast<uint32_t>(samples.size()), 4);
    file += samples;

    QFile out(path);
    return out.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           out.write(file.data(), static_cast<qint64>(file.size())) == static_cast<qint64>(file.size());
}
