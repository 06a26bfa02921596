// The alarm sound's output on the sound device: an ALSA playback PCM.
#pragma once

#include "liveview/alarm_sound.h"

#include <memory>
#include <string>

namespace vexlo {

// The PCM device the alarm sound plays on.
inline constexpr const char *kAlarmSoundDevice = "default";

// An IAudioSink on ALSA playback device `device`. Open fails (nothing plays)
// when the device does not exist or refuses the format. Writes wait for room in
// the device's queue (about half a second of sound) together with the stop; a
// stop drops the queue at once. The PCM is closed by Close and by the destructor.
std::unique_ptr<IAudioSink> MakeAlsaAudioSink(std::string device = kAlarmSoundDevice);

} // namespace vexlo
