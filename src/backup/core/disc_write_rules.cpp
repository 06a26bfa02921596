/*
 * Makes the disc writer's decisions as pure functions over plain values: whether a file name suits
 * the disc, whether a burn fits the free space, which last-session name blocks a new one, the
 * media kind from a drive's status and profile, how to split a path, and the texts for burn and
 * import results. The functions share no state and can be called in any order.
 */
#include "backup/core/disc_write_rules.h"

#include <algorithm>
#include <cctype>

namespace vexlo {
namespace {

// The char is cast to unsigned char first, because std::toupper with a negative value other than
// EOF is undefined.
char Upper(char c)
{
    return static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
}

} // namespace

DiscNameCheck CheckDiscFileName(std::string_view name)
{
    if (name.empty() || name.find('/') != std::string_view::npos)
        return DiscNameCheck::Invalid;
    // Names shorter than four characters cannot hold ".DVR", so "abc" gives Extension and not
    // Invalid.
    if (name.size() < 4)
        return DiscNameCheck::Extension;
    std::string tail(name.substr(name.size() - 4));
    // The last four characters are upper-cased, so "a.dvr" becomes ".DVR" and gives Ok.
    std::transform(tail.begin(), tail.end(), tail.begin(), Upper);
    return tail == ".DVR" ? DiscNameCheck::Ok : DiscNameCheck::Extension;
}

bool FitsOnDisc(uint64_t needed, uint64_t freeBytes)
{
    // The first test keeps the subtraction from wrapping. With needed 1000 and freeBytes 5000,
    // 4000 is left, which is below 4096, so the result is false.
    return needed <= freeBytes && freeBytes - needed >= kDiscSpareBytes;
}

std::optional<std::string> ClashingName(std::string_view newName, const std::vector<std::string> &lastSession)
{
    for (const std::string &old : lastSession) {
        // Shorter names are skipped, so std::equal never reads past the end of `old`.
        if (old.size() < newName.size())
            continue;
        if (std::equal(newName.begin(), newName.end(), old.begin(),
                [](char a, char b) { return Upper(a) == Upper(b); }))
            return old;
    }
    return std::nullopt;
}

int MediaKindOf(DiscStatus status, int profile)
{
    switch (status) {
    case DiscStatus::Empty:
        return kMediaNone;
    case DiscStatus::Blank:
    case DiscStatus::Appendable:
        // Profiles 0x08 to 0x0A give kMediaCd; every other profile on a blank or appendable disc
        // gives kMediaDvd.
        return profile >= 0x08 && profile <= 0x0A ? kMediaCd : kMediaDvd;
    case DiscStatus::Full:
    case DiscStatus::Other:
        break;
    }
    return kMediaNotWritable;
}

SplitPath SplitFilePath(std::string_view path)
{
    const size_t slash = path.rfind('/');
    // With no slash the folder is empty, and "a/b/c.dvr" splits into "a/b/" and "c.dvr".
    if (slash == std::string_view::npos)
        return {{}, std::string(path)};
    return {std::string(path.substr(0, slash + 1)), std::string(path.substr(slash + 1))};
}

std::string BurnResultText(int result)
{
    static constexpr const char *kTexts[] = {"", "Write CD Error : unknown CD format",
        "Write CD Error : invalid drive", "Write CD Error : burn failed",
        "Write CD Error : function not allowed", "Write CD Error : drive not allowed",
        "Write CD Error : user aborted", "Write CD Error : bad message file"};
    // Results 0 to 7 index the table, and 0 gives the empty success text.
    if (result >= 0 && result < static_cast<int>(std::size(kTexts)))
        return kTexts[result];
    if (result == static_cast<int>(BurnResult::NotBurned))
        return {}; // its failure showed its own text
    return "Write CD Error : unknown error";
}

std::string ImportFailureText(int result)
{
    static constexpr const char *kKinds[] = {"an unknown error", "a generic error", "a drive error",
        "a read error", "a filesystem error", "an invalid track number"};
    const char *kind
        = result >= 0 && result < static_cast<int>(std::size(kKinds)) ? kKinds[result] : kKinds[0];
    return std::string("There was ") + kind + " while importing the track!";
}

} // namespace vexlo
