/*
 * Keeps an INI file as its raw lines, each with the terminator it had, so that a load, edit and
 * save changes only the lines that were set. The constructor removes and remembers a leading byte
 * order mark and splits the text after each "\n". Find looks for the first section with the given
 * name and the first matching key in it, matching both without regard to case, and also reports
 * where that section's content ends. The GetString and GetInt getters read through Find. SetString
 * uses the same result to rewrite the key's line, add the key to its section, or append a new
 * section.
 */
#include "platform/ini.h"

#include <algorithm>
#include <initializer_list>

namespace vexlo {
namespace {

constexpr size_t npos = std::string::npos;

std::string_view Trim(std::string_view s)
{
    const size_t first = s.find_first_not_of(" \t\r");
    if (first == npos)
        return {};
    // When a first non-space character exists, a last one exists too: "  a b \r" gives "a b".
    return s.substr(first, s.find_last_not_of(" \t\r") - first + 1);
}

bool EqualNoCase(std::string_view a, std::string_view b)
{
    // Only ASCII letters fold, and other bytes must match exactly. The four-iterator std::equal
    // makes strings of different lengths unequal.
    auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; };
    return std::equal(
        a.begin(), a.end(), b.begin(), b.end(), [&](char x, char y) { return lower(x) == lower(y); });
}

// A line without its terminator, trimmed.
std::string_view Body(const std::string &line)
{
    std::string_view s = line;
    // Only "\n" is removed here; a "\r" before it goes with Trim.
    if (!s.empty() && s.back() == '\n')
        s.remove_suffix(1);
    return Trim(s);
}

// One line of the file: the parts one after another, then the terminator.
// (Appending, rather than prefixing a literal to a string, also keeps GCC 12 at
// -O3 from reporting a false overlap in the inlined insert.)
std::string Line(std::initializer_list<std::string_view> parts)
{
    std::string line;
    for (std::string_view part : parts)
        line += part;
    line += "\r\n";
    return line;
}

bool IsHeader(std::string_view body)
{
    return !body.empty() && body.front() == '[';
}

std::string_view HeaderName(std::string_view body)
{
    body.remove_prefix(1);
    // "[ Main ] x" gives "Main"; without "]" the rest of the line is the name.
    return Trim(body.substr(0, body.find(']')));
}

// Splits a "key=value" body; false for blank, comment and other lines.
bool SplitKey(std::string_view body, std::string_view &key, std::string_view &value)
{
    if (body.empty() || body.front() == ';')
        return false;
    const size_t eq = body.find('=');
    if (eq == npos)
        return false;
    key = Trim(body.substr(0, eq));
    value = Trim(body.substr(eq + 1));
    return true;
}

} // namespace

IniFile::IniFile(std::string_view text)
{
    constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
    if (text.starts_with(kByteOrderMark)) {
        m_byteOrderMark = kByteOrderMark;
        text.remove_prefix(kByteOrderMark.size());
    }
    while (!text.empty()) {
        const size_t eol = text.find('\n');
        // Every line keeps its "\n". The last line may have none.
        const size_t len = eol == npos ? text.size() : eol + 1;
        m_lines.emplace_back(text.substr(0, len));
        text.remove_prefix(len);
    }
}

FileResult IniFile::Load(const std::string &path)
{
    std::string bytes;
    FileResult r = ReadWholeFile(path, bytes);
    *this = IniFile(r.ok ? bytes : std::string());
    return r.missing ? FileResult {} : r;
}

FileResult IniFile::Save(const std::string &path) const
{
    return WriteFileAtomic(path, Text());
}

std::string IniFile::Text() const
{
    std::string out = m_byteOrderMark;
    for (const std::string &line : m_lines)
        out += line;
    return out;
}

IniFile::Found IniFile::Find(std::string_view section, std::string_view key) const
{
    // end is one past the section's last non-blank line, or one past its header. It stays npos
    // when no such section exists.
    Found found {npos, npos};
    bool inSection = false;
    for (size_t i = 0; i < m_lines.size(); ++i) {
        const std::string_view body = Body(m_lines[i]);
        if (IsHeader(body)) {
            if (inSection)
                break; // only the first section of that name counts
            inSection = EqualNoCase(HeaderName(body), section);
            if (inSection)
                found.end = i + 1;
            continue;
        }
        if (!inSection || body.empty())
            continue;
        found.end = i + 1;
        std::string_view name, value;
        // Only the first matching key counts; later duplicates are ignored.
        if (found.line == npos && SplitKey(body, name, value) && EqualNoCase(name, key))
            found.line = i;
    }
    return found;
}

std::optional<std::string> IniFile::GetString(std::string_view section, std::string_view key) const
{
    const Found f = Find(section, key);
    if (f.line == npos)
        return std::nullopt;
    std::string_view name, value;
    SplitKey(Body(m_lines[f.line]), name, value);
    // Surrounding quotes are removed only when both are present: "\"a\"" reads as a, while a lone
    // '"' stays.
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
        value = value.substr(1, value.size() - 2);
    return std::string(value);
}

std::string IniFile::GetString(std::string_view section, std::string_view key, std::string_view def) const
{
    return GetString(section, key).value_or(std::string(def));
}

uint32_t IniFile::GetInt(std::string_view section, std::string_view key, uint32_t def) const
{
    const std::optional<std::string> value = GetString(section, key);
    if (!value)
        return def;
    std::string_view s = *value;
    // Digits are read up to the first non-digit: "12ab" gives 12, an empty value gives 0, and "-1"
    // gives 0u - 1 = 4294967295.
    const bool negative = !s.empty() && s.front() == '-';
    if (negative)
        s.remove_prefix(1);
    uint32_t n = 0;
    for (char c : s) {
        if (c < '0' || c > '9')
            break;
        n = n * 10u + uint32_t(c - '0');
    }
    return negative ? 0u - n : n;
}

void IniFile::SetString(std::string_view section, std::string_view key, std::string_view value)
{
    // The value is cut at its first CR or LF, so it cannot start a new line.
    value = value.substr(0, value.find_first_of("\r\n"));
    // A line appended after a last line without terminator needs one first.
    auto terminate = [this](size_t index) {
        // Stored lines are never empty, so back() always has a character to test.
        if (index < m_lines.size() && m_lines[index].back() != '\n')
            m_lines[index] += "\r\n";
    };
    const Found f = Find(section, key);
    if (f.line != npos) {
        std::string_view name, old;
        SplitKey(Body(m_lines[f.line]), name, old);
        // The key keeps the spelling it has in the file, but spaces around '=' are not kept.
        m_lines[f.line] = Line({name, "=", value});
    } else if (f.end != npos) {
        terminate(f.end - 1);
        // The key goes after the section's last non-blank line, so blank lines before the next
        // header stay where they are.
        m_lines.insert(m_lines.begin() + ptrdiff_t(f.end), Line({key, "=", value}));
    } else {
        if (!m_lines.empty())
            terminate(m_lines.size() - 1);
        // New lines end in "\r\n", as Line writes them.
        m_lines.push_back(Line({"[", section, "]"}));
        m_lines.push_back(Line({key, "=", value}));
    }
}

} // namespace vexlo
