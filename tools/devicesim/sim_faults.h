// Fault switches of the simulator, set per command path (or "*" for every
// path) while it runs, in-process or through the control port. Text form, one
// fault: blank-separated key=value words:
//   status=<n>          answer with this status (and an empty body)
//   action=reply|close|silent
//                       close: read the request, close without a reply;
//                       silent: read the request, never answer (held open)
//   pieces=<n>          send the reply header in n pieces ...
//   delay=<ms>          ... with this pause between them (default 20)
//   length=normal|omit|lower|lowernoblank
//                       the Content-Length line: as usual, left out,
//                       "content-length: n", "content-length:n"
//   bodysize=<n>        replace the body with n pattern bytes
//   announce=<n>        announce n instead of the body's length
//   extra=<n>           send n bytes after the body (more than announced)
//   cut=<n>             send n bytes fewer than the body (less than announced)
//   bodydelay=<ms>      send the body separately, after this pause
//   pad=<n>             add a header line "X-Pad: " with n bytes of padding
//   after=close|hold    after the reply: close, or hold the connection open
//   hold=<ms>           before the reply: wait for the control word "release",
//                       at most ms (a device that answers when the test lets it)
//   readhold=<ms>       before the request enters the request log: wait for the
//                       control word "release", at most ms (a connection the
//                       device comes to read after later ones)
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace devicesim {

struct Fault {
    enum class Action { Reply, Close, Silent };
    enum class Length { Normal, Omit, Lower, LowerNoBlank };
    enum class After { Close, Hold };

    int status = 0; // 0: the handler's status
    Action action = Action::Reply;
    int pieces = 0; // 0 or 1: the header in one piece
    int delayMs = 20;
    Length length = Length::Normal;
    int bodySize = -1; // -1: the handler's body
    int announce = -1; // -1: the body's length
    int extra = 0;
    int cut = 0;
    int bodyDelayMs = -1; // -1: the body goes with the header
    int pad = 0;
    After after = After::Close;
    int holdMs = -1; // -1: no hold
    int readHoldMs = -1; // -1: logged as soon as it is read
};

// nullopt (with `error`) for an unknown key or value.
std::optional<Fault> ParseFault(std::string_view text, std::string *error = nullptr);

class FaultTable {
public:
    void Set(const std::string &path, const Fault &fault);
    void Clear(const std::string &path);
    void ClearAll();
    // The fault of `path`, else the one of "*", else none.
    std::optional<Fault> Find(const std::string &path) const;

private:
    mutable std::mutex m_mutex;
    std::map<std::string, Fault> m_faults;
};

} // namespace devicesim
