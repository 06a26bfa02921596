// An independent reader of the alarm event file AlarmData.dat for the tests:
// the events of a file whose magic and size are sound, by the published layout
// alone.
#pragma once

#include "qzr_reader.h"

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace vexlo::test {

struct AlarmEvent {
    uint16_t sequence = 0;
    uint16_t time[8] = {};
    std::string recordFile;
    uint32_t frames = 0;
    std::string sourceIp;
};

// nullopt when the magic is wrong or the size is not that of its count.
inline std::optional<std::vector<AlarmEvent>> ReadAlarmEvents(const std::string &bytes)
{
    if (bytes.size() < 4 || ReadU16(bytes, 0) != 0x9987 || bytes.size() != 4 + size_t{316} * ReadU16(bytes, 2))
        return std::nullopt;
    std::vector<AlarmEvent> out;
    for (size_t at = 4; at < bytes.size(); at += 316) {
        AlarmEvent e;
        e.sequence = ReadU16(bytes, at);
        for (size_t k = 0; k < 8; ++k)
            e.time[k] = ReadU16(bytes, at + 4 + 2 * k);
        e.recordFile = std::string(bytes.c_str() + at + 20, strnlen(bytes.c_str() + at + 20, 260));
        e.frames = ReadU32(bytes, at + 280);
        e.sourceIp = std::string(bytes.c_str() + at + 284, strnlen(bytes.c_str() + at + 284, 32));
        out.push_back(e);
    }
    return out;
}

} // namespace vexlo::test
