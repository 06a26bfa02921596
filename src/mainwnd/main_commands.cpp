/*
 * Maps a control or menu id to the MainCommand whose handler it reaches, and a command to the name
 * the debug trace prints. CommandOfId tests the exact ids first and only then the id ranges, so an
 * id listed in the switch never reaches the range tests. Both functions are pure and keep no
 * state.
 */
#include "mainwnd/main_commands.h"

namespace vexlo {

namespace {
bool In(int id, int first, int last)
{
    // Both ends are inclusive: In(8410, 8410, 8426) and In(8426, 8410, 8426) are both true.
    return id >= first && id <= last;
}
} // namespace

MainCommand CommandOfId(int id)
{
    // Exact ids are matched before the ranges below. 8573 is a panel key here although it lies
    // outside every PanelKey range.
    switch (id) {
    case 1001:
    case 1198:
    case 8203:
        return MainCommand::Nothing;
    case 1002:
        return MainCommand::Login;
    case 1006:
        return MainCommand::SystemConfig;
    case 999:
        return MainCommand::Colour;
    case 1004:
        return MainCommand::Snapshot;
    case 1005:
        return MainCommand::Record;
    case 1007:
        return MainCommand::Resolution;
    case 1008:
        return MainCommand::Quality;
    case 32773:
        return MainCommand::FitScreen;
    case 8192:
        return MainCommand::Unfold;
    case 8193:
        return MainCommand::Fold;
    case 8200:
        return MainCommand::Minimize;
    case 8201:
        return MainCommand::FullScreen;
    case 8202:
        return MainCommand::Close;
    case 8427:
        return MainCommand::ChannelLeft;
    case 8428:
        return MainCommand::ChannelRight;
    case 8310:
        return MainCommand::Turbo;
    case 8312:
        return MainCommand::PtzControl;
    case 8356:
        return MainCommand::ActionPreset;
    case 8311:
        return MainCommand::Power;
    case 8319:
        return MainCommand::PlaybackSearch;
    // The button id and the menu id reach the same handler. The same holds for 8352 and 32782
    // below.
    case 8331:
    case 32781:
        return MainCommand::Retr;
    case 8352:
    case 32782:
        return MainCommand::HotPoint;
    case 8573:
        return MainCommand::PanelKey;
    default:
        break;
    }
    // Seventeen ids, channels 0 to 16. For example, 8415 is channel 5 of the range.
    if (In(id, 8410, 8426))
        return MainCommand::Channel;
    // 8221 lies between these ranges and is not a DvrKey.
    if (id == 8220 || In(id, 8222, 8232) || In(id, 8240, 8244))
        return MainCommand::DvrKey;
    if (In(id, 8250, 8265) || In(id, 8271, 8273) || In(id, 8280, 8292) || id == 8313 || id == 8314 ||
        In(id, 8321, 8328) || id == 8350 || id == 8351 || In(id, 8353, 8355))
        return MainCommand::PanelKey;
    // Any id not matched gives Unknown, for example 8221 or 8233.
    return MainCommand::Unknown;
}

const char *CommandName(MainCommand command)
{
    // Some names are handler names and some are plain words. They are only printed.
    switch (command) {
    case MainCommand::Unknown: return "unknown";
    case MainCommand::Nothing: return "nothing";
    case MainCommand::Login: return "OnLogin";
    case MainCommand::SystemConfig: return "system config";
    case MainCommand::Colour: return "colour pop-up";
    case MainCommand::Snapshot: return "OnSnapshoot";
    case MainCommand::Record: return "record";
    case MainCommand::Resolution: return "OnResol";
    case MainCommand::Quality: return "OnQuility";
    case MainCommand::FitScreen: return "OnFitScreen";
    case MainCommand::Unfold: return "OnCameraToolButton";
    case MainCommand::Fold: return "OnCameraToolButtonDown";
    case MainCommand::Minimize: return "minimize";
    case MainCommand::FullScreen: return "full screen";
    case MainCommand::Close: return "close";
    case MainCommand::Channel: return "channel";
    case MainCommand::ChannelLeft: return "channel scroll left";
    case MainCommand::ChannelRight: return "channel scroll right";
    case MainCommand::DvrKey: return "DVR key";
    case MainCommand::PanelKey: return "panel key";
    case MainCommand::Turbo: return "OnTurbo";
    case MainCommand::PtzControl: return "OnPtzControl";
    case MainCommand::ActionPreset: return "OnPresetMode";
    case MainCommand::Power: return "OnPower";
    case MainCommand::PlaybackSearch: return "playback search";
    case MainCommand::Retr: return "OnRetr";
    case MainCommand::HotPoint: return "hot point";
    }
    // Reached only by a value outside the enumerators, such as one cast from a stray integer.
    return "unknown";
}

} // namespace vexlo
