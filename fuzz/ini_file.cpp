// Fuzz target: the private-profile reader and writer (platform/ini) on any
// file text, with a section, a key and a value taken from the input's end.
#include "fuzz_check.h"

#include "platform/ini.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <string>
#include <string_view>

using namespace vexlo;

namespace {

// A name as the program's own callers give them: letters, digits, blanks
// inside, "_", "." and "-".
bool IsPlainName(std::string_view name)
{
    if (name.empty() || name.front() == ' ' || name.back() == ' ')
        return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ' ||
               c == '_' || c == '.' || c == '-';
    });
}

// What GetString gives back for a value that SetString stored.
std::string StoredValue(std::string_view value)
{
    value = value.substr(0, value.find_first_of("\r\n"));
    const size_t first = value.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    value = value.substr(first, value.find_last_not_of(" \t") - first + 1);
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
        value = value.substr(1, value.size() - 2);
    return std::string(value);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzedDataProvider in(data, size);
    const std::string section = in.ConsumeRandomLengthString(24);
    const std::string key = in.ConsumeRandomLengthString(24);
    const std::string value = in.ConsumeRandomLengthString(64);
    const std::string text = in.ConsumeRemainingBytesAsString();

    IniFile ini(text);
    // Reading keeps every byte.
    FUZZ_CHECK(ini.Text() == text);
    ini.GetString(section, key);
    ini.GetInt(section, key, 7);

    ini.SetString(section, key, value);
    const std::string written = ini.Text();
    if (IsPlainName(section) && IsPlainName(key)) {
        FUZZ_CHECK(ini.GetString(section, key) == StoredValue(value));
        // The file as saved reads the same.
        FUZZ_CHECK(IniFile(written).GetString(section, key) == StoredValue(value));
    }
    return 0;
}
