// The frame record that travels with each live picture from the receive thread
// to the compose thread, the device's date and time, and the packed date-time
// value of the frame headers.
#pragma once

#include <cstdint>
#include <mutex>

namespace vexlo {

// The device's date and time as a frame header gives it (day of week and
// milliseconds are always 0 there, so they are not kept).
struct DeviceTime {
    uint16_t wYear = 0;
    uint8_t byMonth = 0;
    uint8_t byDay = 0;
    uint8_t byHour = 0;
    uint8_t byMinute = 0;
    uint8_t bySecond = 0;

    friend bool operator==(const DeviceTime &, const DeviceTime &) = default;
};

// Packed date-time (u32): bits 31-26 year - 2000, 25-22 month, 21-17 day,
// 16-12 hour, 11-6 minute, 5-0 second.
DeviceTime UnpackDeviceTime(uint32_t packed);
// The inverse for values inside the field widths (year 2000-2063); wider values
// are cut to their fields.
uint32_t PackDeviceTime(const DeviceTime &t);

// The parsed frame header. Cleared to zero before every parse, so a field the
// header does not carry is 0.
struct RTPH_Struct {
    uint32_t dwFrameLength = 0; // JPEG bytes behind the header; 0 = no picture
    uint8_t byChannel = 0;
    uint8_t byImageSize = 0; // 0 = full width (640), else half width (320)
    uint8_t byOption = 0;
    char szText[16] = {}; // 16 bytes as sent; not necessarily terminated
    uint32_t dwHeaderFlags = 0; // presence word of the flag form; 0 in the new form
    uint32_t dwHeaderLength = 0;
    uint32_t dwTimeStamp = 0; // header time value x 5
    uint16_t wEventWord128 = 0;
    uint16_t wMotionDetect = 0; // event kind 256; bit n = channel n + 1
    uint16_t wEventWord512 = 0;
    uint8_t byStreamMode = 0; // the stream's live channel, followed by the channel strip
    uint8_t bVideoLoss = 0;
    DeviceTime stTime;
};

// The device clock shown by the main window: written by the receive thread for
// every header with a date-time, read by the UI thread while it paints.
class CDeviceClock {
public:
    DeviceTime Get() const
    {
        std::lock_guard lock(m_mutex);
        return m_time;
    }
    // Stores `t`; true when it differs from the stored time.
    bool SetIfChanged(const DeviceTime &t)
    {
        std::lock_guard lock(m_mutex);
        if (m_time == t)
            return false;
        m_time = t;
        return true;
    }

private:
    mutable std::mutex m_mutex;
    DeviceTime m_time;
};

} // namespace vexlo
