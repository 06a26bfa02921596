#include "core/trace_log.h"

#include "platform/files.h"

#include <cerrno>
#include <fcntl.h>
#include <mutex>
#include <unistd.h>

namespace vexlo {
namespace {

// Connection-log state; the mutex serialises appends and guards the two values.
std::mutex g_traceMutex;
int g_traceLimit = 30;
std::string g_tracePath;

// Serialises our diagnostic lines on standard error.
std::mutex g_debugMutex;

} // namespace

void InitTraceLog(int limit, const std::string &folder)
{
    std::lock_guard lock(g_traceMutex);
    g_traceLimit = limit;
    g_tracePath = folder + "trace.log";
}

bool AppendTraceLog(std::string_view line)
{
    std::lock_guard lock(g_traceMutex);
    if (g_tracePath.empty())
        return false;
    std::string text;
    const FileResult read = ReadWholeFile(g_tracePath, text);
    if (!read.ok && !read.missing)
        return false;

    // A last line without LF (a file edited elsewhere) is ended, so that the new
    // line starts on its own.
    if (!text.empty() && text.back() != '\n')
        text += "\r\n";
    long count = 0;
    for (char c : text)
        count += c == '\n';
    size_t drop = 0;
    for (; count > 0 && count >= g_traceLimit; --count)
        drop = text.find('\n', drop) + 1;
    text.erase(0, drop);
    text.append(line).append("\r\n");
    return WriteFileAtomic(g_tracePath, text).ok;
}

void CloseTraceLog()
{
    std::lock_guard lock(g_traceMutex);
    g_tracePath.clear();
}

bool CDebugTrace::Open(const std::string &folder)
{
    m_strPath = folder + "DebugTrace.log";
    if (!m_fd) {
        m_fd.Reset(::open(m_strPath.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
        if (!m_fd)
            return false;
    }
    return true;
}

void CDebugTrace::Close()
{
    m_fd.Reset();
}

void DebugTraceLine(std::string_view text)
{
    std::string line = "vexlo: ";
    line.append(text).append("\n");
    std::lock_guard lock(g_debugMutex);
    for (size_t done = 0; done < line.size();) {
        const ssize_t n = ::write(STDERR_FILENO, line.data() + done, line.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        done += size_t(n);
    }
}

} // namespace vexlo
