/*
 * Turns the device's disk reply into the disk list, maps a chosen list text back to the disk
 * number the query wants, and builds the /GetDvrHDD.cgi and /SearchPlayBack.cgi requests.
 * ParseDvrHddReply feeds DiskListItems, which names each set disk through DiskName. The dialog's
 * choices then pass through PlaybackSearchValuesOf, which calls DiskValueOfText, and the resulting
 * values go to BuildSearchPlaybackRequest. SortedInsertPosition keeps the dialog's lists in
 * case-blind order.
 */
#include "mainwnd/core/playback_search.h"

#include "net/cgi_command.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

namespace vexlo {
namespace {

// 32 map bytes of 8 bits each give 256 disk numbers.
constexpr int kDiskCount = 256;
constexpr int kFirstExternalDisk = 4;
// Disks 0-3 have fixed names; from disk 4 on the name is "EXT-" plus disk - 3.
constexpr const char *kInternalDisks[kFirstExternalDisk] = {"MASTER1", "SLAVE1", "MASTER2", "SLAVE2"};
constexpr std::string_view kExternalPrefix = "EXT-";

// Compares like a sorted list box: letters without regard to case.
int CompareNoCase(std::string_view a, std::string_view b)
{
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        const int ca = std::tolower(static_cast<unsigned char>(a[i]));
        const int cb = std::tolower(static_cast<unsigned char>(b[i]));
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    // When one text is a case-blind prefix of the other, the shorter sorts first: "ext" comes
    // before "EXT-01".
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

} // namespace

DvrHddReply ParseDvrHddReply(std::span<const uint8_t> body)
{
    DvrHddReply reply;
    // A body shorter than 32 bytes fills only its own length; the rest of the map stays 0, so
    // those disks read as absent.
    const size_t mapBytes = std::min(body.size(), reply.byDiskMap.size());
    std::copy_n(body.begin(), mapBytes, reply.byDiskMap.begin());
    // The flag byte is read only when a 33rd byte exists; any bytes after it are ignored.
    if (body.size() > reply.byDiskMap.size())
        reply.byDiskFlag = body[reply.byDiskMap.size()];
    return reply;
}

std::string DiskName(int disk)
{
    if (disk >= 0 && disk < kFirstExternalDisk)
        return kInternalDisks[disk];
    char name[16];
    // %.2d pads to at least two digits: disk 4 gives "EXT-01" and disk 103 gives "EXT-100".
    std::snprintf(name, sizeof name, "EXT-%.2d", disk - 3);
    return name;
}

std::vector<std::string> DiskListItems(const DvrHddReply &reply)
{
    std::vector<std::string> items;
    for (int i = 0; i < kDiskCount; ++i)
        if (reply.byDiskMap[static_cast<size_t>(i / 8)] & (1u << (i % 8)))
            items.push_back(DiskName(i));
    // "ALL" is appended even when no bit is set, so the list has at least one item.
    items.emplace_back("ALL");
    return items;
}

std::string DiskValueOfText(std::string_view text)
{
    for (int i = 0; i < kFirstExternalDisk; ++i)
        if (text == kInternalDisks[i])
            return std::to_string(i);
    if (text == "ALL")
        return "ALL";
    if (text.substr(0, kExternalPrefix.size()) == kExternalPrefix) {
        // Exactly the form "EXT-%.2d" of 1 to 255.
        const std::string_view digits = text.substr(kExternalPrefix.size());
        // The digit check keeps stoi from throwing. The round trip through DiskName rejects other
        // spellings: "EXT-001" fails because disk 4 is named "EXT-01".
        if (digits.size() >= 2 && digits.size() <= 3 &&
            std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
            const int n = std::stoi(std::string(digits));
            if (n >= 1 && n <= 255 && DiskName(n + 3) == text)
                return std::to_string(n + 3);
        }
    }
    return {};
}

size_t SortedInsertPosition(const std::vector<std::string> &items, std::string_view text)
{
    size_t i = 0;
    // The scan passes every item that compares less than or equal, so a new text lands after its
    // case-blind equals.
    while (i < items.size() && CompareNoCase(items[i], text) <= 0)
        ++i;
    return i;
}

PlaybackSearchValues PlaybackSearchValuesOf(const PlaybackSearchChoice &choice)
{
    PlaybackSearchValues v;
    // 2024 becomes "24".
    v.year = std::to_string(choice.year - 2000);
    v.month = std::to_string(choice.month);
    v.day = std::to_string(choice.day);
    v.hour = std::to_string(choice.hour);
    v.minute = std::to_string(choice.minute);
    v.second = std::to_string(choice.second);
    // Any negative index is sent as "-1".
    v.channel = std::to_string(choice.channelIndex < 0 ? -1 : choice.channelIndex);
    // A text that names no disk and is not "ALL" gives an empty hddNum.
    v.disk = DiskValueOfText(choice.disk);
    // Only the exact text "ALARM" gives '0'; "MOTION" or an empty text gives '1'.
    v.eventType.assign(1, choice.eventType == "ALARM" ? '0' : '1');
    // Only the exact text "EVENT SEARCH" selects an event search; any other text, including an
    // empty one, gives a time search.
    v.kind = choice.searchType == "EVENT SEARCH" ? kSearchByEvent : kSearchByTime;
    return v;
}

CgiRequest BuildSearchPlaybackRequest(std::string_view sessionId, const PlaybackSearchValues &values)
{
    CgiRequest request = SessionCgiRequest(kCgiSearchPlayBack, sessionId);
    // channelNum and eventType go only with an event search.
    if (values.kind == kSearchByEvent) {
        request.AddParam("searchType", "event");
        request.AddParam("channelNum", values.channel);
        request.AddParam("eventType", values.eventType);
    } else {
        request.AddParam("searchType", "time");
    }
    // Date, time and disk follow searchType in both kinds.
    request.AddParam("year", values.year);
    request.AddParam("month", values.month);
    request.AddParam("day", values.day);
    request.AddParam("hour", values.hour);
    request.AddParam("min", values.minute);
    request.AddParam("sec", values.second);
    request.AddParam("hddNum", values.disk);
    return request;
}

CgiRequest BuildDvrHddRequest(std::string_view sessionId)
{
    return SessionCgiRequest(kCgiGetDvrHDD, sessionId);
}

} // namespace vexlo
