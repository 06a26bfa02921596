// A frame-header parser effects target that records every effect as a short
// text, with the device tests and settings as plain fields, for the parser's
// tests and its fuzz target.
#pragma once

#include "liveview/frame_header_parser.h"

#include <string>
#include <vector>

namespace vexlo::test {

// Records every effect as a short text. SetRetrState opens or closes the gate at
// once, so the tests see which event words read the gate before and after it.
class RecordingEffects final : public IParserEffects {
public:
    ModelFamily family = ModelFamily::None;
    bool multi = false;
    bool autoSwitch = false;
    bool gate = true;
    bool soundPlaying = false;
    bool fileOpen = false;
    bool peripheral = false;
    CDeviceClock clock;
    std::vector<std::string> calls;

    ModelFamily Family() const override { return family; }
    bool IsMultiChannelDevice() const override { return multi; }
    bool AlarmAutoSwitch() const override { return autoSwitch; }
    bool AlarmTriggerRecord() const override { return gate; }
    bool AlarmSoundPlaying() const override { return soundPlaying; }
    bool AlarmFileOpen() const override { return fileOpen; }
    bool HasPeripheralDvr() const override { return peripheral; }
    CDeviceClock &DeviceClock() override { return clock; }

    void SetRetrState(uint8_t state) override
    {
        calls.push_back("retr " + std::to_string(state));
        gate = state != 0;
    }
    void SelectChannel(int channel) override { calls.push_back("channel " + std::to_string(channel)); }
    void SetStatusText(const std::string &text) override { calls.push_back("status " + text); }
    void PostAlarmAudio(int lParam) override { calls.push_back("audio " + std::to_string(lParam)); }
    void PostShowInfoArea() override { calls.push_back("infoarea"); }
    void PostCameraMode(uint8_t mode) override { calls.push_back("cameramode " + std::to_string(mode)); }
    void StartAlarmRecord() override { calls.push_back("record start"); }
    void StopAlarmRecord() override { calls.push_back("record stop"); }
};

} // namespace vexlo::test
