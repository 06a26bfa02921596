#include "sim_server_log.h"

#include "sim_device.h"

#include <chrono>
#include <cstdio>
#include <sstream>
#include <stdexcept>

namespace devicesim {

ServerLogState::ServerLogState() = default;

vexlo::ServerLogRecord ServerLogState::MakeRecord(size_t i, uint32_t kind)
{
    vexlo::ServerLogRecord r;
    r.eventId = kind;
    r.date = {26, static_cast<uint8_t>(1 + (i / 28) % 12), static_cast<uint8_t>(1 + i % 28)};
    r.hour = static_cast<uint8_t>(i % 24);
    r.minute = static_cast<uint8_t>(i % 60);
    r.second = static_cast<uint8_t>((i * 7) % 60);
    r.number = static_cast<uint8_t>(i % 5);
    r.result = static_cast<uint8_t>(i % 2);
    const std::string name = "user" + std::to_string(i);
    std::copy(name.begin(), name.begin() + static_cast<std::ptrdiff_t>(std::min(name.size(), r.text.size())),
              r.text.begin());
    return r;
}

HttpReply ServerLogState::GetLog(const HttpRequest &request)
{
    std::unique_lock lock(m_mutex);
    const std::string state = request.Param("STATE").value_or("");
    if (state == "COUNT") {
        ++m_iCountRequests;
        return HttpReply{200, "COUNT=" + std::to_string(m_records.size()) + ";", "text/plain"};
    }
    if (state == "LAST")
        m_uCursor = 0;
    else if (state != "PRE")
        return HttpReply{400, "", "text/plain"};
    const int number = ++m_iPageRequests;
    if (number == m_iStallPage) {
        const uint64_t generation = m_uGeneration;
        m_released.wait_for(lock, std::chrono::seconds(5),
                            [&] { return m_bRelease || m_uGeneration != generation; });
        // A page held across a new log line is a page of the old log: it
        // answers nothing and leaves the new log's cursor alone.
        if (m_uGeneration != generation)
            return HttpReply{200, "", "application/octet-stream"};
        m_bRelease = false;
    }
    std::string body;
    for (size_t n = 0; m_uCursor < m_records.size() && n < m_uPage; ++n) {
        uint8_t packed[vexlo::kServerLogRecordSize];
        m_records[m_uCursor++].Pack(packed);
        body.append(reinterpret_cast<const char *>(packed), sizeof packed);
    }
    if (number == m_iBadPage && body.size() >= 5)
        body.resize(body.size() - 5);
    return HttpReply{200, body, "application/octet-stream"};
}

HttpReply ServerLogState::ClearLog()
{
    std::lock_guard lock(m_mutex);
    ++m_iClears;
    m_records.clear();
    m_uCursor = 0;
    return HttpReply{200, "", "text/plain"};
}

std::string ServerLogState::Control(std::string_view words)
{
    std::istringstream in{std::string(words)};
    std::string word;
    in >> word; // "log"
    std::lock_guard lock(m_mutex);
    if (!(in >> word)) {
        return std::to_string(m_records.size()) + " " + std::to_string(m_iPageRequests) + " " +
               std::to_string(m_iCountRequests) + " " + std::to_string(m_iClears);
    }
    if (word == "release") {
        m_bRelease = true;
        m_released.notify_all();
        return "OK";
    }
    size_t records = 0;
    std::vector<uint32_t> kinds = {0x1, 0x2, 0x4, 0x10, 0x20};
    size_t page = 32;
    int stall = 0, bad = 0;
    try {
    do {
        const size_t eq = word.find('=');
        if (eq == std::string::npos)
            return "ERR unknown word " + word;
        const std::string key = word.substr(0, eq), value = word.substr(eq + 1);
        if (key == "records") {
            records = std::stoul(value);
        } else if (key == "kinds") {
            kinds.clear();
            std::istringstream list(value);
            for (std::string k; std::getline(list, k, ':');)
                kinds.push_back(static_cast<uint32_t>(std::stoul(k, nullptr, 16)));
            if (kinds.empty())
                return "ERR no kinds";
        } else if (key == "page") {
            page = std::stoul(value);
        } else if (key == "stall") {
            stall = std::stoi(value);
        } else if (key == "bad") {
            bad = std::stoi(value);
        } else {
            return "ERR unknown word " + key;
        }
    } while (in >> word);
    } catch (const std::exception &) {
        return "ERR bad value " + word;
    }
    m_records.clear();
    for (size_t i = 0; i < records; ++i)
        m_records.push_back(MakeRecord(i, kinds[i % kinds.size()]));
    m_uPage = page;
    m_uCursor = 0;
    m_iStallPage = stall;
    m_iBadPage = bad;
    m_bRelease = false;
    m_iPageRequests = 0;
    m_iCountRequests = 0;
    m_iClears = 0;
    ++m_uGeneration;
    m_released.notify_all();
    return "OK";
}

void RegisterServerLogCommands(Device &device)
{
    device.Register("/Getlog.cgi", [](Device &d, const HttpRequest &r) { return d.ServerLog().GetLog(r); });
    device.Register("/ClearLog.cgi", [](Device &d, const HttpRequest &) { return d.ServerLog().ClearLog(); });
}

} // namespace devicesim
