/*
 * Talks to the device: ReadDiskBits fetches the disk map once, and RunSearchList loops over
 * search-list pages, reporting to the optional sheet callback. The loop ends when max records are
 * held, a page comes back short, a request fails or the stop is requested. Each page is decoded by
 * ParseSearchListReply and trimmed by NextSearchPage, and the request's STATE switches from LAST
 * to PREV once any record has been kept.
 */
#include "backup/core/search_list_run.h"

#include "net/cgi_command.h"
#include "platform/sync.h"
#include "platform/timings.h"

#include <array>

namespace vexlo {

std::optional<std::vector<int>> ReadDiskBits(CommandExchange &commands)
{
    std::array<uint8_t, kDvrHddBuffer> reply{};
    size_t length = 0;
    const CgiRequest request = SessionCgiRequest(kCgiGetDvrHDD, commands.SessionId());
    // Only a Send result of 1 counts as success; any other result gives nullopt rather than an
    // empty list.
    if (commands.Send(request, {}, reply, &length) != 1)
        return std::nullopt;
    // Only the first 32 bytes, the disk map, are decoded, whatever length came back; the
    // zero-filled buffer makes missing bytes read as clear bits.
    return DiskBitsOf(std::span<const uint8_t>(reply.data(), 32));
}

SearchListRun RunSearchList(CommandExchange &commands, int diskBit, std::optional<SearchListType> type, size_t max,
                            std::stop_token stop, const std::function<void(int32_t, int32_t)> &sheet)
{
    SearchListRun run;
    auto progress = [&](int32_t command, int32_t value) {
        if (sheet)
            sheet(command, value);
    };
    // Returning before progress(1, 0) leaves the sheet untouched for a zero max.
    if (max == 0)
        return run;
    progress(1, 0);
    progress(2, static_cast<int32_t>(max));
    while (run.records.size() < max) {
        if (stop.stop_requested()) {
            run.stopped = true;
            break;
        }
        CgiRequest request(kCgiGetSearchList);
        const std::string sid = commands.SessionId();
        if (!sid.empty())
            request.AddParam("Cookie", sid);
        // While the list is still empty the request asks for LAST; once it holds records it pages
        // back with PREV.
        request.AddParam("STATE", run.records.empty() ? "LAST" : "PREV");
        request.AddIntParam("HDD", diskBit);
        if (type)
            request.AddIntParam("TYPE", SearchTypeValue(*type));
        std::array<uint8_t, kSearchListBuffer> reply{};
        size_t length = 0;
        // A page carries at least its 4-byte head: a 200 reply with less (no
        // body, or a body that did not arrive in time) failed as well.
        if (commands.Send(request, {}, reply, &length, stop) != 1 || length < kSearchListHeadBytes) {
            // Clears the sheet before returning; failed is set only when the stop was not the
            // cause, and records from earlier pages are kept.
            progress(4, 0);
            run.stopped = stop.stop_requested();
            run.failed = !run.stopped;
            return run;
        }
        const std::vector<RecordEvent> page =
            ParseSearchListReply(std::span<const uint8_t>(reply.data(), std::min(length, reply.size())));
        const SearchPageStep step = NextSearchPage(run.records.size(), max, page.size());
        run.records.insert(run.records.end(), page.begin(), page.begin() + static_cast<std::ptrdiff_t>(step.take));
        if (!page.empty())
            progress(3, static_cast<int32_t>(run.records.size()));
        // A short page ends the loop after a pause; a stop during the pause marks the run stopped
        // but keeps its records.
        if (page.size() < static_cast<size_t>(kSearchPageSize)) {
            if (!SleepFor(Ms(Timing::SearchListLastPagePause), stop))
                run.stopped = true;
            progress(4, 0);
            break;
        }
    }
    // Clears the sheet on every exit from the loop, including a stop and a full list.
    progress(4, 0);
    return run;
}

} // namespace vexlo
