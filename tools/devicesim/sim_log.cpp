/*
 * Records each request in memory and, once OpenFile succeeds, as one flushed JSON line per request
 * in that file. One mutex covers the entries, the sequence counter and the file.
 */
#include "sim_log.h"

namespace devicesim {

RequestLog::~RequestLog()
{
    if (m_file)
        std::fclose(m_file);
}

bool RequestLog::OpenFile(const std::string &path)
{
    std::lock_guard lock(m_mutex);
    if (m_file)
        std::fclose(m_file);
    // Append mode keeps earlier lines. A failed open leaves m_file null, and requests are then
    // kept in memory only.
    m_file = std::fopen(path.c_str(), "ae");
    return m_file != nullptr;
}

void RequestLog::Add(const std::string &method, const std::string &path, const std::string &target,
                     const std::string &raw)
{
    std::lock_guard lock(m_mutex);
    // seq is incremented first, so it starts at 1. Clear does not reset it.
    LoggedRequest e{++m_seq, method, path, target, raw};
    if (m_file) {
        std::fprintf(m_file, "{\"seq\":%d,\"method\":\"%s\",\"path\":\"%s\",\"target\":\"%s\",\"bytes\":\"%s\"}\n",
                     e.seq, JsonEscape(method).c_str(), JsonEscape(path).c_str(), JsonEscape(target).c_str(),
                     ToHex(raw).c_str());
        std::fflush(m_file);
    }
    m_entries.push_back(std::move(e));
}

std::vector<LoggedRequest> RequestLog::Entries() const
{
    std::lock_guard lock(m_mutex);
    return m_entries;
}

void RequestLog::Clear()
{
    std::lock_guard lock(m_mutex);
    m_entries.clear();
}

std::string JsonEscape(const std::string &text)
{
    std::string out;
    for (const char c : text) {
        const auto b = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (b < 0x20 || b >= 0x7F) {
            char esc[8];
            std::snprintf(esc, sizeof esc, "\\u%04x", b);
            out += esc;
        } else {
            out += c;
        }
    }
    return out;
}

std::string ToHex(const std::string &bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        out += digits[b >> 4];
        out += digits[b & 0xF];
    }
    return out;
}

} // namespace devicesim
