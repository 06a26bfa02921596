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
    {3022, "IP"},
    {3023, "MAC"},
    {3024, "PORT"},
    {3025, "DEVICE"},
    {3026, "PRE USED"},
    {3028, "Search$Stop_Search"},
    {4004, "Apply setting is failed"},
    {4005, "Apply setting is successfully"},
    {4006, "Bind the connection is failed,please close dialog and try again"},
    {4014, "Connect error"},
    {4018, "Create record file is failed.Check your directory is correct or not"},
    {4031, "Get the index item is failed"},
    {4035, "It couldn't got the item data"},
    {4036, "It couldn't modify the Network setting"},
    {4037, "It couldn't select any data"},
    {4040, "Login error !!"},
    {4044, "Need select a item form list"},
    {4049, "password is wrong"},
    {4050, "Please select an item"},
    {4052, "Please select a setting"},
    {4053, "Port number can't be out of range 1 ~ 9999,try again"},
    {4056, "Read DeskTop Path Error!!"},
    {4059, "Receive data error"},
    {4061, "Reset to default is failed"},
    {4062, "Reset to default is successfully.It will take several seconds to finish reset process"},
    {4064, "Send command timeout"},
    {4067, "The apply network setting is not changed"},
    {4079, "User name & ip address cant be empty,try again"},
    {4080, "username is wrong"},
    {4081, "Username or password is not correct"},
    {4096, "Load alarm audio file is failed"},
    {4098, "Execuate player program is failed"},
    {4102, "Server connection type is not static mode.You couldn't change networking setting here."},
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
