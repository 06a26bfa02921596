#include "core/text_table.h"

#include <algorithm>
#include <iterator>

namespace vexlo {
namespace {

struct TextEntry {
    int id;
    std::string_view text;
};

// Sorted by id; add new texts in order.
constexpr TextEntry kTexts[] = {
    {1005, "RECORD$RECORDING"},
    {4018, "Create record file is failed.Check your directory is correct or not"},
    {4037, "It couldn't select any data"},
    {4040, "Login error !!"},
    {4050, "Please select an item"},
    {4052, "Please select a setting"},
    {4053, "Port number can't be out of range 1 ~ 9999,try again"},
    {4056, "Read DeskTop Path Error!!"},
    {4079, "User name & ip address cant be empty,try again"},
    {4081, "Username or password is not correct"},
    {4096, "Load alarm audio file is failed"},
    {4098, "Execuate player program is failed"},
    {4108, "Execuate player is failed"},
    {4116, "Snapshot is failed,please check snapshot path is valid."},
    {8310, "TURBO_ON$TURBO_OFF"},
    {8312, "PTZ_CONTROL_ON$PTZ_CONTROL_OFF"},
    {8331, "R.E.T.R.(Enable)$R.E.T.R.(Disable)"},
    {8356, "ACTION$PRESET"},
    {8440, "Address"},
    {8441, "Search"},
    {8442, "Player"},
    {8443, "Copy"},
    {8444, "Connect"},
    {8445, "Cancel"},
    {8527, "Upgrade Firmware"},
    {8528, "User Name"},
    {8529, "Password"},
    {8530, "IP"},
    {8531, "Port"},
    {8532, "Connect\nStop_Connect"},
};

constexpr bool IsSorted()
{
    for (size_t i = 1; i < std::size(kTexts); ++i)
        if (kTexts[i - 1].id >= kTexts[i].id)
            return false;
    return true;
}
static_assert(IsSorted(), "keep the text table sorted by id, without duplicates");

} // namespace

std::string_view LoadText(int id)
{
    const auto *it = std::lower_bound(std::begin(kTexts), std::end(kTexts), id,
                                      [](const TextEntry &e, int key) { return e.id < key; });
    if (it == std::end(kTexts) || it->id != id)
        return {};
    return it->text;
}

} // namespace vexlo
