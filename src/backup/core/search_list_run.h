// The recorded-event list's download: /GetSearchList.cgi page by page until
// the list holds `max` records or a page comes back short, driving the sheet's
// progress bar. Runs on the page's worker; every wait watches the stop.
#pragma once

#include "backup/core/search_list.h"
#include "setup_core/page_context.h"

#include <functional>
#include <optional>
#include <stop_token>
#include <vector>

namespace vexlo {

struct SearchListRun {
    bool failed = false;  // a request failed (message 4065); the earlier pages stay
    bool stopped = false; // the stop came first
    std::vector<RecordEvent> records;
};

// The device's disks (/GetDvrHDD.cgi): the set bits of its disk map in
// order; nullopt when the request failed.
std::optional<std::vector<int>> ReadDiskBits(CommandExchange &commands);

// `sheet` gets the progress commands (1 start, 2 range, 3 position, 4 clear).
// A max of 0 sends nothing.
SearchListRun RunSearchList(CommandExchange &commands, int diskBit, std::optional<SearchListType> type, size_t max,
                            std::stop_token stop, const std::function<void(int32_t, int32_t)> &sheet = {});

} // namespace vexlo
