// The frame-header parser's effects on the running client. Device tests and
// settings come from the state object, the R.E.T.R. state goes to the
// attached-device list, the status text to the main window; the device clock
// lives here. The alarm sound, the channel strip, the camera control bar and
// the alarm recorder install hooks when they start (an empty hook does
// nothing and reads as false).
#pragma once

#include "liveview/frame_header_parser.h"

#include <functional>
#include <mutex>
#include <string>

namespace vexlo {

class CAppParserEffects final : public IParserEffects {
public:
    struct Hooks {
        std::function<void(int lParam)> postAlarmAudio; // WM_POSTALARMAUDIO to the main window
        std::function<void()> postShowInfoArea;         // WM_SHOWINFOAREA to the main window
        std::function<void(uint8_t mode)> postCameraMode; // WM_CAMERAMODE to the camera control bar
        std::function<void(int channel)> selectChannel;   // the channel strip's switch, never blocking
        std::function<void()> startAlarmRecord;           // with the "Record Path" folder
        std::function<void()> stopAlarmRecord;
        std::function<bool()> alarmSoundPlaying;
        std::function<bool()> alarmFileOpen;
    };
    // Installed while the stream is not running (main window start and end).
    void SetHooks(Hooks hooks);

    ModelFamily Family() const override;
    bool IsMultiChannelDevice() const override;
    bool AlarmAutoSwitch() const override;
    bool AlarmTriggerRecord() const override;
    bool AlarmSoundPlaying() const override;
    bool AlarmFileOpen() const override;
    bool HasPeripheralDvr() const override;
    CDeviceClock &DeviceClock() override { return m_DeviceTime; }

    void SetRetrState(uint8_t state) override;
    void SelectChannel(int channel) override;
    void SetStatusText(const std::string &text) override;
    void PostAlarmAudio(int lParam) override;
    void PostShowInfoArea() override;
    void PostCameraMode(uint8_t mode) override;
    void StartAlarmRecord() override;
    void StopAlarmRecord() override;

    // The device's date and time from the frame headers; the main window's
    // info area reads it.
    CDeviceClock m_DeviceTime;

private:
    // A copy of one hook, taken under the lock and called outside it (a copy
    // of all of them would cost several allocations for every frame).
    template <class F>
    F Hook(F Hooks::*member) const
    {
        std::lock_guard lock(m_mutex);
        return m_hooks.*member;
    }

    mutable std::mutex m_mutex;
    Hooks m_hooks;
};

extern CAppParserEffects g_ParserEffects;

} // namespace vexlo
