// Windows private-profile files (Setting.ini): "[section]" headers and
// "key=value" lines. Section and key names match without regard to case; blanks
// around names and values are ignored; a value enclosed in double quotes is read
// without them. Writing a key replaces its line in place, or appends it to the end
// of its section, or appends the section to the end of the file; every other line
// is kept byte for byte. CR LF and LF files are read; new lines end with CR LF.
// A UTF-8 byte-order mark at the start of the file (as some editors save it) is
// read past and written back.
// The file is read and written whole; Save replaces it atomically.
#pragma once

#include "platform/files.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vexlo {

class IniFile {
public:
    IniFile() = default;
    explicit IniFile(std::string_view text);

    // Reads `path`. A missing file gives an empty profile and an ok result; any
    // other failure gives an empty profile and the failure.
    FileResult Load(const std::string &path);
    // Replaces `path` with Text() atomically; on failure the old file stays.
    FileResult Save(const std::string &path) const;

    // The file's bytes as Save writes them.
    std::string Text() const;

    // The value of `key`, unquoted and trimmed; nullopt when the key is missing.
    std::optional<std::string> GetString(std::string_view section, std::string_view key) const;
    std::string GetString(std::string_view section, std::string_view key, std::string_view def) const;
    // An optional "-" and the leading decimal digits of the value (0 when there
    // are none), taken modulo 2^32; `def` when the key is missing. Callers narrow
    // the result to their member's width.
    uint32_t GetInt(std::string_view section, std::string_view key, uint32_t def) const;

    // Sets `key` to `value`. A value is one line: it is cut at its first CR or LF.
    void SetString(std::string_view section, std::string_view key, std::string_view value);

private:
    struct Found {
        size_t line; // index into m_lines
        size_t end; // the section's end: one past its last non-blank line
    };
    // Finds `section` (first match) and, within it, `key`; `line` is npos when
    // the key or the section is missing, `end` is npos when the section is.
    Found Find(std::string_view section, std::string_view key) const;

    // The file's UTF-8 byte-order mark, or empty.
    std::string m_byteOrderMark;
    // Each line with its terminator as read ("\r\n", "\n", or none on the last).
    std::vector<std::string> m_lines;
};

} // namespace vexlo
