#include "sim_sections.h"

namespace devicesim {

const std::vector<SectionInfo> &SectionTable()
{
    static const std::vector<SectionInfo> table = {
        {"INF", 44},    {"IP", 24},    {"SECURE", 196}, {"DNS", 12},      {"SMTP", 440},   {"FTP", 104},
        {"PPPOE", 68},  {"SYSTEM", 36}, {"SNTP", 36},   {"IMG", 12},      {"RS485", 124},  {"ALARM", 24},
        {"ONLINE", 240}, {"DVRLIVE", 772}, {"DVROSD", 20}, {"DVRREC", 132}, {"PERI", 16},
    };
    return table;
}

int SectionIndex(std::string_view name)
{
    const auto &t = SectionTable();
    for (size_t i = 0; i < t.size(); ++i)
        if (name == t[i].name)
            return static_cast<int>(i);
    return -1;
}

std::string SectionStore::Pattern(int index, size_t bytes)
{
    std::string s(bytes, '\0');
    for (size_t j = 0; j < bytes; ++j)
        s[j] = static_cast<char>((index * 29 + static_cast<int>(j) * 7 + 1) & 0xFF);
    return s;
}

SectionStore::SectionStore(bool compactLayout) : m_bCompact(compactLayout)
{
    const auto &t = SectionTable();
    for (size_t i = 0; i < t.size(); ++i) {
        // Two online users' entries of 24 bytes.
        const size_t bytes = static_cast<int>(i) == kSectionOnline ? 48 : t[i].bytes;
        m_sections.push_back(Pattern(static_cast<int>(i), bytes));
    }
    m_refusals.assign(t.size(), 0);
    const uint8_t loopback[4] = {127, 0, 0, 1};
    const uint8_t mask[4] = {255, 0, 0, 0};
    SetNetwork(loopback, mask, 80, 0);
}

void SectionStore::SetNetwork(const uint8_t (&address)[4], const uint8_t (&mask)[4], uint16_t webPort, uint8_t ipType)
{
    std::lock_guard lock(m_mutex);
    std::string &ip = m_sections[static_cast<size_t>(SectionIndex("IP"))];
    for (size_t k = 0; k < 4; ++k) {
        ip[4 + k] = static_cast<char>(address[k]);
        ip[8 + k] = static_cast<char>(mask[k]);
        ip[12 + k] = static_cast<char>(address[k]); // the gateway: the device itself
    }
    ip[16] = static_cast<char>(webPort & 0xFF);
    ip[17] = static_cast<char>(webPort >> 8);
    ip[22] = static_cast<char>(ipType);
}

bool SectionStore::Refuse(std::string_view name, int status)
{
    const int i = SectionIndex(name);
    if (i < 0 || status < 0 || status > 999)
        return false;
    std::lock_guard lock(m_mutex);
    m_refusals[static_cast<size_t>(i)] = status;
    return true;
}

int SectionStore::RefusalOf(std::string_view name) const
{
    const int i = SectionIndex(name);
    if (i < 0)
        return 0;
    std::lock_guard lock(m_mutex);
    return m_refusals[static_cast<size_t>(i)];
}

bool SectionStore::InLayout(int index) const
{
    if (index < 0 || index >= static_cast<int>(SectionTable().size()))
        return false;
    const std::string_view name = SectionTable()[static_cast<size_t>(index)].name;
    if (name == "DVRLIVE" || name == "DVROSD" || name == "DVRREC")
        return !m_bCompact;
    if (name == "PERI")
        return m_bCompact;
    return true;
}

void SectionStore::SetOnlineSource(std::function<std::string()> source)
{
    std::lock_guard lock(m_mutex);
    m_fnOnline = std::move(source);
}

std::optional<std::string> SectionStore::Get(std::string_view name) const
{
    const int i = SectionIndex(name);
    if (i < 0)
        return std::nullopt;
    std::string online = i == kSectionOnline ? OnlineFromSource() : std::string();
    std::lock_guard lock(m_mutex);
    if (i == kSectionOnline && !m_bOnlineStored && m_fnOnline)
        return online;
    return m_sections[static_cast<size_t>(i)];
}

std::string SectionStore::OnlineFromSource() const
{
    std::function<std::string()> source;
    {
        std::lock_guard lock(m_mutex);
        if (m_bOnlineStored || !m_fnOnline)
            return {};
        source = m_fnOnline;
    }
    return source();
}

bool SectionStore::Set(std::string_view name, const std::string &bytes)
{
    const int i = SectionIndex(name);
    if (i < 0 || (i != kSectionOnline && bytes.size() != SectionTable()[static_cast<size_t>(i)].bytes))
        return false;
    std::lock_guard lock(m_mutex);
    m_sections[static_cast<size_t>(i)] = bytes;
    if (i == kSectionOnline)
        m_bOnlineStored = true;
    return true;
}

std::string SectionStore::All() const
{
    static const char *const common[] = {"INF",  "IP",  "SECURE", "DNS",   "SMTP",  "FTP",
                                         "PPPOE", "SYSTEM", "SNTP", "IMG", "RS485", "ALARM"};
    static const char *const dvr[] = {"DVRLIVE", "DVROSD", "DVRREC"};
    static const char *const compact[] = {"PERI"};
    const std::string online = OnlineFromSource();
    std::lock_guard lock(m_mutex);
    std::string all;
    auto add = [&](const char *name) { all += m_sections[static_cast<size_t>(SectionIndex(name))]; };
    for (const char *n : common)
        add(n);
    if (m_bCompact)
        for (const char *n : compact)
            add(n);
    else
        for (const char *n : dvr)
            add(n);
    if (!m_bOnlineStored && m_fnOnline)
        all += online;
    else
        add("ONLINE");
    return all;
}

} // namespace devicesim
