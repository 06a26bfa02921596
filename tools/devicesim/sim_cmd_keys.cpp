/*
 * Records /RS485Cmd.cgi requests in a bounded deque under a mutex, lets the control port list or
 * clear them, and answers /PTZReset.cgi with the part of the login state's attached items that
 * starts at "SLAVENUM".
 */
#include "sim_cmd_keys.h"

#include "sim_device.h"
#include "sim_log.h"

#include <algorithm>
#include <sstream>

namespace devicesim {
namespace {

constexpr size_t kKeysKept = 1000;

} // namespace

void KeyState::Record(const std::string &target, const std::string &body)
{
    std::lock_guard lock(m_mutex);
    m_keys.emplace_back(target, body);
    // At most 1,000 keys are kept; the 1,001st record drops the oldest.
    if (m_keys.size() > kKeysKept)
        m_keys.pop_front();
}

std::vector<std::pair<std::string, std::string>> KeyState::Keys() const
{
    std::lock_guard lock(m_mutex);
    // The copy is taken under the lock, so the caller can read it while other requests keep
    // recording.
    return {m_keys.begin(), m_keys.end()};
}

std::string KeyState::Control(std::string_view words)
{
    std::istringstream in{std::string(words)};
    std::string word;
    in >> word;
    if (word == "list") {
        std::lock_guard lock(m_mutex);
        std::string out = std::to_string(m_keys.size());
        for (const auto &[target, body] : m_keys)
            out += " " + target + " " + ToHex(body);
        return out;
    }
    if (word == "clear") {
        std::lock_guard lock(m_mutex);
        m_keys.clear();
        return "OK";
    }
    return "ERR usage: keys list|clear";
}

std::string SlaveListReply(const std::string &attachedItems)
{
    const size_t at = attachedItems.find("SLAVENUM");
    // Everything from the first "SLAVENUM" to the end is kept; for example "A=1;SLAVENUM=2;S1=x;"
    // gives "SLAVENUM=2;S1=x;".
    return at == std::string::npos ? std::string("SLAVENUM=0;") : attachedItems.substr(at);
}

void RegisterKeyCommands(Device &device)
{
    device.Register("/RS485Cmd.cgi", [](Device &d, const HttpRequest &r) {
        d.Keys().Record(r.target, r.body);
        return HttpReply{};
    });
    device.Register("/PTZReset.cgi", [](Device &d, const HttpRequest &) {
        return HttpReply{200, SlaveListReply(d.Login().AttachedItems()), "text/plain"};
    });
}

} // namespace devicesim
