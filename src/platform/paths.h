// The two folders every path of the client is built from.
#pragma once

#include <string>

namespace vexlo {

// The folder of the running program (/proc/self/exe), ending with "/". The
// skins, the key file, Setting.ini and the other data files live there.
// VEXLO_PROGRAM_FOLDER overrides it (tests, installs whose binary folder is read-only).
std::string ProgramFolder();

// The folder of /proc/self/exe itself, ending with "/" (empty when it cannot be
// read): where the helper programs built beside this one are, whatever
// VEXLO_PROGRAM_FOLDER says.
std::string ExecutableFolder();

// The user's home folder ($HOME, else the root); no trailing "/" (except the root).
std::string HomeFolder();

// The user's desktop folder (XDG), else the home folder; no trailing "/".
// Empty only when neither can be found.
std::string DesktopFolder();

// Creates one folder level (mode 0755); an existing folder or any failure is ignored.
void CreateFolder(const std::string &path);

} // namespace vexlo
