/*
 * Keeps two ordered lists of key/value items, the date settings and the recording settings, seeded
 * from fixed default strings, and serves them over HTTP and the control port. Reads join a list
 * back into "KEY=value;" text in its stored order. Writes go through SetGroups, which first
 * collects every value of each group whose change flag is "1" and only then stores them, so a
 * request that fails on any value changes nothing. The control port replaces a whole list at once.
 * One mutex in DvrKeyState guards both lists for every method.
 */
#include "sim_cmd_dvr.h"

#include "sim_device.h"

#include <charconv>
#include <sstream>

namespace devicesim {
namespace {

// Parsed into m_date at construction; this order is the order replies list the items until a write
// appends a new key or the control port replaces the list.
constexpr const char *kDefaultDate = "YEAR=2024;MONTH=3;DAY=5;HOUR=13;MINUTE=7;SECOND=9;FORMAT=0;DAYLIGHTSAVING=1;"
                                     "STARTWEEKINDEX=0;STARTDAYOFWEEK=0;STARTMONTH=2;STARTHOUR=2;STARTMINUTE=0;"
                                     "ENDWEEKINDEX=4;ENDDAYOFWEEK=0;ENDMONTH=9;ENDHOUR=3;ENDMINUTE=0;ADJUSTHOUR=1;"
                                     "ADJUSTMINUTE=0;";
constexpr const char *kDefaultRecord = "MANUAL=1;EVENT=1;TIMER=0;VIDEOTYPE=0;RECMODE=0;MANUALRATETYPE=0;"
                                       "MOTIONRATETYPE=1;TIMERRATETYPE=2;OVERWRITE=1;QUALITY=8;RECORDFIX=1;"
                                       "SUPPORTMODE=7;SUPPORTIPSSHARE=3;";

// A change flag key and the value keys it covers; the values are read only when the request
// carries the flag with the exact text "1".
struct Group {
    const char *change;
    std::vector<const char *> values;
};

// A function-local static, built on the first call and only read after that.
const std::vector<Group> &DateGroups()
{
    static const std::vector<Group> groups = {
        {"CHDATE", {"YEAR", "MONTH", "DAY", "HOUR", "MINUTE", "SECOND"}},
        {"CHFORMAT", {"FORMAT"}},
        {"CHDAYLIGHT", {"DAYLIGHTSAVING"}},
        {"CHDAYLIGHTTIME",
         {"STARTWEEKINDEX", "STARTDAYOFWEEK", "STARTMONTH", "STARTHOUR", "STARTMINUTE", "ENDWEEKINDEX", "ENDDAYOFWEEK",
          "ENDMONTH", "ENDHOUR", "ENDMINUTE", "ADJUSTHOUR", "ADJUSTMINUTE"}},
    };
    return groups;
}

// Each recording group covers one key; CHIPSSHARE stores RECORDFIX, so a request must send
// RECORDFIX when it sets CHIPSSHARE=1.
const std::vector<Group> &RecordGroups()
{
    static const std::vector<Group> groups = {
        {"CHMANUALREC", {"MANUAL"}},          {"CHEVENTREC", {"EVENT"}},
        {"CHTIMERREC", {"TIMER"}},            {"CHOV", {"OVERWRITE"}},
        {"CHQT", {"QUALITY"}},                {"CHRECMODE", {"RECMODE"}},
        {"CHMOTIONRATE", {"MOTIONRATETYPE"}}, {"CHMANUALRATE", {"MANUALRATETYPE"}},
        {"CHTIMERRATE", {"TIMERRATETYPE"}},   {"CHIPSSHARE", {"RECORDFIX"}},
    };
    return groups;
}

// "KEY=v;KEY=v;" into items; false for an item without "=" or a key.
bool ParseItems(std::string_view text, DvrKeyState::Items &items)
{
    // Cleared first, so after a failed parse the vector holds only the items read before the bad
    // one; Control parses into a separate vector for this reason.
    items.clear();
    while (!text.empty()) {
        const size_t end = text.find(';');
        const std::string_view item = text.substr(0, end);
        const size_t eq = item.find('=');
        // "A=1;;" fails on the empty second item, and "=5" fails because its key is empty; "B=" is
        // accepted with an empty value.
        if (eq == std::string_view::npos || eq == 0)
            return false;
        items.emplace_back(std::string(item.substr(0, eq)), std::string(item.substr(eq + 1)));
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    }
    return true;
}

std::string Join(const DvrKeyState::Items &items)
{
    std::string text;
    for (const auto &[key, value] : items)
        text += key + "=" + value + ";";
    return text;
}

bool IsDecimal(const std::string &text)
{
    long v = 0;
    const auto res = std::from_chars(text.data(), text.data() + text.size(), v);
    // from_chars accepts a leading '-' but not '+' or blanks, so "-3" passes while "+3", " 3" and
    // "3a" fail; a number too large for long fails with an error code.
    return !text.empty() && res.ec == std::errc() && res.ptr == text.data() + text.size();
}

// A key already present keeps its position and only its value changes; a new key goes to the end,
// so it appears last in later replies.
void Store(DvrKeyState::Items &items, const std::string &key, const std::string &value)
{
    for (auto &item : items)
        if (item.first == key) {
            item.second = value;
            return;
        }
    items.emplace_back(key, value);
}

// The value keys of every group marked changed, checked before anything is stored.
HttpReply SetGroups(const HttpRequest &request, const std::vector<Group> &groups, DvrKeyState::Items &items)
{
    std::vector<std::pair<std::string, std::string>> changes;
    for (const Group &g : groups) {
        const auto flag = request.Param(g.change);
        // A flag of "0", "01" or "true" counts as not changed, and that group's value keys are
        // ignored even if they are present.
        if (!flag || *flag != "1")
            continue;
        for (const char *key : g.values) {
            const auto value = request.Param(key);
            if (!value || !IsDecimal(*value))
                return HttpReply{400, "ERROR", "text/plain"};
            changes.emplace_back(key, *value);
        }
    }
    for (const auto &[key, value] : changes)
        Store(items, key, value);
    return HttpReply{};
}

} // namespace

DvrKeyState::DvrKeyState()
{
    // The defaults are well formed, so the result is not checked.
    ParseItems(kDefaultDate, m_date);
    ParseItems(kDefaultRecord, m_record);
}

std::string DvrKeyState::DateReply() const
{
    std::lock_guard lock(m_mutex);
    return Join(m_date);
}

std::string DvrKeyState::RecordReply() const
{
    std::lock_guard lock(m_mutex);
    return Join(m_record);
}

HttpReply DvrKeyState::SetDate(const HttpRequest &request)
{
    std::lock_guard lock(m_mutex);
    return SetGroups(request, DateGroups(), m_date);
}

HttpReply DvrKeyState::SetRecord(const HttpRequest &request)
{
    std::lock_guard lock(m_mutex);
    return SetGroups(request, RecordGroups(), m_record);
}

std::string DvrKeyState::Control(std::string_view words)
{
    // Only the first two words are read, so items must contain no blanks; anything after them is
    // ignored.
    std::istringstream in{std::string(words)};
    std::string word, text;
    in >> word >> text;
    if (word != "date" && word != "record")
        return "ERR usage: dvr date|record [<items>]";
    std::lock_guard lock(m_mutex);
    Items &items = word == "date" ? m_date : m_record;
    if (text.empty())
        return Join(items);
    Items parsed;
    if (!ParseItems(text, parsed))
        return "ERR bad items";
    // The whole list is replaced, so "date YEAR=2025;" leaves a date reply of just "YEAR=2025;".
    items = std::move(parsed);
    return "OK";
}

void RegisterDvrKeyCommands(Device &device)
{
    // Each handler reaches the state through d.DvrKeys() when it is called, so every request sees
    // the one shared DvrKeyState.
    device.Register("/GetDvrDate.cgi",
                    [](Device &d, const HttpRequest &) { return HttpReply{200, d.DvrKeys().DateReply()}; });
    device.Register("/SetDvrDate.cgi", [](Device &d, const HttpRequest &r) { return d.DvrKeys().SetDate(r); });
    device.Register("/GetRecordSetting.cgi",
                    [](Device &d, const HttpRequest &) { return HttpReply{200, d.DvrKeys().RecordReply()}; });
    device.Register("/SetRecordSetting.cgi",
                    [](Device &d, const HttpRequest &r) { return d.DvrKeys().SetRecord(r); });
}

} // namespace devicesim
