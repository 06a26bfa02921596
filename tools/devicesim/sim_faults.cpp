/*
 * Turns one fault's text into a Fault and keeps faults per command path behind one mutex, so
 * control words can change them while connection threads look them up. ParseFault starts from a
 * default Fault and lets each word overwrite one field. FaultTable::Find prefers the exact path,
 * then the "*" entry.
 */
#include "sim_faults.h"

#include <charconv>

namespace devicesim {
namespace {

// True only when the whole of text is a decimal int. "12" gives 12, while "12ms", "" or a value
// past int's range fail, because from_chars must consume every character without error.
bool ToInt(std::string_view text, int &value)
{
    const auto r = std::from_chars(text.data(), text.data() + text.size(), value);
    return r.ec == std::errc() && r.ptr == text.data() + text.size();
}

} // namespace

std::optional<Fault> ParseFault(std::string_view text, std::string *error)
{
    Fault f;
    // Fills error when one is given, then yields nullopt, so any bad word ends the parse with
    // nothing returned.
    auto fail = [&](std::string_view word) {
        if (error)
            *error = "bad fault word: " + std::string(word);
        return std::nullopt;
    };
    while (!text.empty()) {
        // Words split at spaces only: runs of spaces are skipped, but a tab stays inside the word.
        const size_t start = text.find_first_not_of(' ');
        if (start == std::string_view::npos)
            break;
        text.remove_prefix(start);
        const size_t end = text.find(' ');
        const std::string_view word = text.substr(0, end);
        // With no further space this was the last word and the loop ends; otherwise the rest keeps
        // its leading space for the next skip.
        text = end == std::string_view::npos ? std::string_view() : text.substr(end);

        // Split at the first "=", so a value may itself contain "="; a word without "=" is
        // rejected.
        const size_t eq = word.find('=');
        if (eq == std::string_view::npos)
            return fail(word);
        const std::string_view key = word.substr(0, eq);
        const std::string_view value = word.substr(eq + 1);
        int n = 0;
        const bool isInt = ToInt(value, n);
        // Later words win: "status=500 status=404" leaves 404. A number outside its key's range
        // falls to the final else and fails, as "status=99" or "pieces=-1" do. Empty text yields
        // the default Fault.
        if (key == "status" && isInt && n >= 100 && n <= 999)
            f.status = n;
        else if (key == "action" && value == "reply")
            f.action = Fault::Action::Reply;
        else if (key == "action" && value == "close")
            f.action = Fault::Action::Close;
        else if (key == "action" && value == "silent")
            f.action = Fault::Action::Silent;
        else if (key == "pieces" && isInt && n >= 0)
            f.pieces = n;
        else if (key == "delay" && isInt && n >= 0)
            f.delayMs = n;
        else if (key == "length" && value == "normal")
            f.length = Fault::Length::Normal;
        else if (key == "length" && value == "omit")
            f.length = Fault::Length::Omit;
        else if (key == "length" && value == "lower")
            f.length = Fault::Length::Lower;
        else if (key == "length" && value == "lowernoblank")
            f.length = Fault::Length::LowerNoBlank;
        else if (key == "bodysize" && isInt && n >= 0)
            f.bodySize = n;
        else if (key == "announce" && isInt && n >= 0)
            f.announce = n;
        else if (key == "extra" && isInt && n >= 0)
            f.extra = n;
        else if (key == "cut" && isInt && n >= 0)
            f.cut = n;
        else if (key == "bodydelay" && isInt && n >= 0)
            f.bodyDelayMs = n;
        else if (key == "pad" && isInt && n >= 0)
            f.pad = n;
        else if (key == "after" && value == "close")
            f.after = Fault::After::Close;
        else if (key == "after" && value == "hold")
            f.after = Fault::After::Hold;
        else if (key == "hold" && isInt && n >= 0)
            f.holdMs = n;
        else if (key == "readhold" && isInt && n >= 0)
            f.readHoldMs = n;
        else
            return fail(word);
    }
    return f;
}

void FaultTable::Set(const std::string &path, const Fault &fault)
{
    std::lock_guard lock(m_mutex);
    // Replaces any fault already set for path.
    m_faults[path] = fault;
}

void FaultTable::Clear(const std::string &path)
{
    std::lock_guard lock(m_mutex);
    m_faults.erase(path);
}

void FaultTable::ClearAll()
{
    std::lock_guard lock(m_mutex);
    m_faults.clear();
}

// Returns a copy made under the lock. With both "/a.cgi" and "*" set, a request for "/a.cgi" gets
// its own fault.
std::optional<Fault> FaultTable::Find(const std::string &path) const
{
    std::lock_guard lock(m_mutex);
    if (auto it = m_faults.find(path); it != m_faults.end())
        return it->second;
    if (auto it = m_faults.find("*"); it != m_faults.end())
        return it->second;
    return std::nullopt;
}

} // namespace devicesim
