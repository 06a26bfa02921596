// The three diagnostic outlets: the connection log trace.log (network events of
// the live session, newest lines kept), the debug log DebugTrace.log (emptied at
// every start, never written) and the TraceOut sink (writes nothing). Our own
// diagnostics go to standard error through DebugTraceLine. None of them ever
// receives a password, a session id or a request line.
#pragma once

#include "platform/handle.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace vexlo {

// Sets the line limit (start-up passes 300; 30 until then) and the path,
// `folder` + "trace.log". Appends before this call write nothing.
void InitTraceLog(int limit, const std::string &folder);

// Appends `line` + CR LF to trace.log. The oldest lines are dropped first until
// the file holds fewer than the limit, so it never holds more than the limit
// after an append. The file is rewritten whole through a temporary file and a
// rename; appends from several threads are serialised. Returns false when the
// log is not initialised or the file cannot be read or written (nothing else
// happens then).
bool AppendTraceLog(std::string_view line);

// Forgets the path; later appends write nothing.
void CloseTraceLog();

// DebugTrace.log in the program folder: created anew, empty, at every start and
// held open until exit. Nothing is written to it: our own diagnostics go to
// standard error (DebugTraceLine), as the libraries' messages do.
class CDebugTrace {
public:
    CDebugTrace() = default;
    CDebugTrace(const CDebugTrace &) = delete;
    CDebugTrace &operator=(const CDebugTrace &) = delete;
    ~CDebugTrace() { Close(); }

    // Sets the path to `folder` + "DebugTrace.log" and, if no file is open,
    // creates it anew (truncated to 0 bytes). false when that fails.
    bool Open(const std::string &folder);
    // Closes the file if open.
    void Close();

    const std::string &Path() const { return m_strPath; }

private:
    UniqueFd m_fd;
    std::string m_strPath;
};

// Our own diagnostics (a thread still running after its stop wait, a failed
// settings save): writes "vexlo: " + `text` + LF to standard error, whole lines
// from several threads never mixed. Never pass it a password, a session id or a
// request line.
void DebugTraceLine(std::string_view text);

// The routines' diagnostic sink ("Class::Method: message"): it writes nothing.
template <typename... Args> inline void TraceOut(const char * /*format*/, const Args &.../*args*/)
{
}

} // namespace vexlo
