#include "sim_cmd_keys.h"

#include "sim_device.h"
#include "sim_log.h"

#include <algorithm>
#include <sstream>

namespace devicesim {
namespace {

constexpr size_t kKeysKept = 1000;

// Writes `text` into the section's bytes at `offset` (cut to `length`, the rest zero).
void PutText(Device &device, const char *section, size_t offset, size_t length, const std::string &text)
{
    auto bytes = device.Sections().Get(section);
    if (!bytes || bytes->size() < offset + length)
        return;
    for (size_t i = 0; i < length; ++i)
        (*bytes)[offset + i] = i < text.size() ? text[i] : '\0';
    device.Sections().Set(section, *bytes);
}

void PutByte(Device &device, const char *section, size_t offset, uint8_t value)
{
    auto bytes = device.Sections().Get(section);
    if (!bytes || bytes->size() <= offset)
        return;
    (*bytes)[offset] = static_cast<char>(value);
    device.Sections().Set(section, *bytes);
}

} // namespace

void KeyState::Record(const std::string &target, const std::string &body)
{
    std::lock_guard lock(m_mutex);
    m_keys.emplace_back(target, body);
    if (m_keys.size() > kKeysKept)
        m_keys.pop_front();
}

std::vector<std::pair<std::string, std::string>> KeyState::Keys() const
{
    std::lock_guard lock(m_mutex);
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

    // What the main window's start reads of the sections.
    const ModelProfile &profile = device.Profile();
    PutText(device, "SYSTEM", 20, 16, "SIM " + profile.productId);
    PutByte(device, "SECURE", 2, 1); // one user
    PutByte(device, "SECURE", 3, 0); // who starts no manual recording at login
    PutText(device, "SECURE", 8, 16, "admin");
    if (profile.family == Family::A)
        PutText(device, "INF", 24, 8, "LMT-816S");
    if (profile.family == Family::B)
        PutByte(device, "ALARM", 9, 0);
}

} // namespace devicesim
