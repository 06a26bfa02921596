// Connects the pre-alarm ring and the recorders to the start-up and session
// steps (their recorder hooks) and to the state object, from which the recorders
// read the settings and the picture size. main() owns the CLocalRecording (it
// must outlive the application object) and sets the links that lie outside the
// state object itself: the session id, the parser's alarm word and the main
// window's alarm text.
#pragma once

#include "core/app_parts.h"
#include "recording/recorders.h"

namespace vexlo {

void ConnectRecordingParts(AppParts &parts, CLocalRecording &recording);

} // namespace vexlo
