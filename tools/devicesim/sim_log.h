// The request log: every request the simulator read, with its exact bytes. Kept
// in memory (for in-process tests) and, when a file is named, appended to it as
// one JSON object per line:
//   {"seq":1,"method":"GET","path":"/Reboot.cgi","target":"/Reboot.cgi","bytes":"4745..."}
// "bytes" is the whole request (header and body) in lower-case hex.
#pragma once

#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

namespace devicesim {

struct LoggedRequest {
    int seq = 0;
    std::string method;
    std::string path;
    std::string target;
    std::string raw;
};

class RequestLog {
public:
    RequestLog() = default;
    ~RequestLog();
    RequestLog(const RequestLog &) = delete;
    RequestLog &operator=(const RequestLog &) = delete;

    // Appends to `path` from now on (created when missing). False when it cannot be opened.
    bool OpenFile(const std::string &path);
    void Add(const std::string &method, const std::string &path, const std::string &target, const std::string &raw);
    std::vector<LoggedRequest> Entries() const;
    void Clear();

private:
    mutable std::mutex m_mutex;
    std::vector<LoggedRequest> m_entries;
    int m_seq = 0;
    std::FILE *m_file = nullptr;
};

// JSON string body for `text` (quotes, backslashes and control bytes escaped).
std::string JsonEscape(const std::string &text);
std::string ToHex(const std::string &bytes);

} // namespace devicesim
