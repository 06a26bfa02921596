/*
 * Maps each setup page to its tree caption, and each model family to the ordered list of pages its
 * sheet adds. Both are plain lookups with no shared state.
 */
#include "setup_core/setup_page_set.h"

#include <array>

namespace vexlo {

std::string_view SetupPageCaption(SetupPage page)
{
    // Indexed by the enum's value, so the order must follow SetupPage's declaration. Two entries
    // read "Peripheral": one for Peripheral and one for K7zPeripheral.
    static constexpr std::array<std::string_view, kSetupPageCount> kCaptions = {
        "Network",          "Mail",         "FTP",          "Account",          "Peripheral",
        "General",          "File Path",    "Alarm",        "Peripheral",       "R.E.T.R.",
        "Online User Info", "Schedule Record", "Alarm List", "Video Setting",   "Server Time Config",
        "DDNS",             "Device",       "Detection",    "DVR",              "Network Backup",
        "Search List",      "Timer Record", "Date",         "Record Setting",
    };
    const auto i = static_cast<size_t>(page);
    // A value past the table gives an empty caption instead of a read beyond it.
    return i < kCaptions.size() ? kCaptions[i] : std::string_view();
}

std::vector<SetupPage> SetupPageSet(ModelFamily family, bool hasPeripheralDvr)
{
    using P = SetupPage;
    switch (family) {
    case ModelFamily::A: {
        std::vector<P> pages = {P::Network,    P::Ddns,        P::Mail, P::Ftp,           P::Dvr,
                                P::Device,     P::Detection,   P::NetworkBackup, P::SearchList, P::TimerRecord,
                                P::Date,       P::RecordSetting, P::Alarm};
        // Only family A varies. "Alarm List" goes straight after "Alarm", giving 18 pages instead
        // of 17.
        if (hasPeripheralDvr)
            pages.push_back(P::AlarmList);
        pages.insert(pages.end(), {P::General, P::Account, P::OnlineUser, P::FilePath});
        return pages;
    }
    case ModelFamily::B:
        return {P::Network, P::Ddns,    P::Mail,    P::Ftp,        P::ServerTime, P::Alarm,
                P::AlarmList, P::General, P::Account, P::Peripheral, P::OnlineUser, P::FilePath};
    case ModelFamily::C:
        return {P::Network,   P::Ddns,    P::Mail,    P::Ftp,        P::ServerTime, P::Alarm,
                P::AlarmList, P::General, P::Account, P::OnlineUser, P::FilePath};
    case ModelFamily::D:
        return {P::Network, P::Mail, P::Ftp, P::Alarm, P::General, P::Account, P::OnlineUser, P::FilePath};
    // No family, like any value the switch does not list, ends in an empty set.
    case ModelFamily::None:
        break;
    }
    return {};
}

} // namespace vexlo
