// The client's parts as its program joins them: the windows, the live pipeline
// threads, the recorders, the key file and the re-login, each filled into the
// start-up's hooks. main() runs them; the end-to-end tests and the soak run
// the same parts in their own process.
#pragma once

#include "core/app_parts.h"

namespace vexlo {

class CLocalRecording;

// The parts, joined to `recording`, which must outlive the application object
// that runs them (its shut-down stops the recorders).
AppParts MakeClientParts(CLocalRecording &recording);

} // namespace vexlo
