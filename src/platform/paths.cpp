/*
 * Works out the folders the client's paths are built from: the program folder (an environment
 * override, else the executable's folder, read once and cached) and the home and desktop folders
 * with trailing slashes trimmed.
 */
#include "platform/paths.h"

#include <QDir>
#include <QStandardPaths>

#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace vexlo {

std::string ExecutableFolder()
{
    std::string folder;
    char buf[4096];
    const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n > 0) {
        folder.assign(buf, static_cast<size_t>(n));
        // Keeps the path through its last slash, so "/opt/vexlo/client" gives "/opt/vexlo/".
        folder.erase(folder.rfind('/') + 1);
    }
    return folder;
}

std::string ProgramFolder()
{
    std::string folder;
    if (const char *env = std::getenv("VEXLO_PROGRAM_FOLDER"); env && *env) {
        folder = env;
    } else {
        // The running program does not move: its folder is read once.
        static const std::string s_executableFolder = ExecutableFolder();
        folder = s_executableFolder;
    }
    // An override without a trailing slash gets one, so "/srv/vexlo" becomes "/srv/vexlo/".
    if (!folder.empty() && folder.back() != '/')
        folder.push_back('/');
    return folder;
}

namespace {

std::string WithoutTrailingSlash(const QString &folder)
{
    std::string out = folder.toStdString();
    // Stops at one character so the root stays "/", while "/home/u//" gives "/home/u".
    while (out.size() > 1 && out.back() == '/')
        out.pop_back();
    return out;
}

} // namespace

std::string HomeFolder()
{
    return WithoutTrailingSlash(QDir::homePath());
}

std::string DesktopFolder()
{
    const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    return desktop.isEmpty() ? HomeFolder() : WithoutTrailingSlash(desktop);
}

void CreateFolder(const std::string &path)
{
    if (!path.empty())
        ::mkdir(path.c_str(), 0755);
}

} // namespace vexlo
