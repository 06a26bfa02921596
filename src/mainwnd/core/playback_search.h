// The playback search's decisions as plain functions: the device's disk
// reply and the disk names, the channel count per model, the sorted lists,
// the values read from the dialog's choices and the /SearchPlayBack.cgi request.
#pragma once

#include "net/cgi_request.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vexlo {

// /GetDvrHDD.cgi's binary reply as read here: 32 bytes of disk bits (disk i is
// bit i % 8 of byte i / 8), then one flag byte that is kept, not interpreted.
inline constexpr size_t kDvrHddReplyBytes = 33;
// The reply buffer; a longer reply is refused by the command channel.
inline constexpr size_t kDvrHddBufferBytes = 1024;

struct DvrHddReply {
    std::array<uint8_t, 32> byDiskMap{};
    uint8_t byDiskFlag = 0;
};
// The first 33 bytes of `body`; a shorter body leaves the rest 0.
DvrHddReply ParseDvrHddReply(std::span<const uint8_t> body);

// 0 "MASTER1", 1 "SLAVE1", 2 "MASTER2", 3 "SLAVE2", 4-255 "EXT-01" to "EXT-252".
std::string DiskName(int disk);
// The names of the disks whose bits are set, in disk order, then "ALL".
std::vector<std::string> DiskListItems(const DvrHddReply &reply);
// The query value of a disk list text: the disk's number ("EXT-nn" in the form
// "EXT-%.2d" of 1 to 255 gives nn + 3), "ALL" for "ALL", and an empty text for
// anything else.
std::string DiskValueOfText(std::string_view text);

// The DVR models' channel counts: "K9P6" 4, "K9P4" 8, "K9P2" 16, else 0.
int PlaybackChannelCount(std::string_view productId);

// Where `text` goes into a list kept in order without regard to case (after
// the items equal to it).
size_t SortedInsertPosition(const std::vector<std::string> &items, std::string_view text);

// What the dialog's controls hold when OK is pressed. A list without a
// selection (or with typed text) has an empty text and index -1.
struct PlaybackSearchChoice {
    std::string searchType; // "TIME SEARCH", "EVENT SEARCH"
    std::string disk;
    int channelIndex = -1;
    std::string eventType; // "MOTION", "ALARM"
    int year = 2000;
    int month = 1;
    int day = 1;
    int hour = 0;
    int minute = 0;
    int second = 0;
};

enum PlaybackSearchKind : int { kSearchByEvent = 0, kSearchByTime = 1 };

// The request's values, each as it goes into the query.
struct PlaybackSearchValues {
    std::string year; // the year - 2000
    std::string month;
    std::string day;
    std::string hour;
    std::string minute;
    std::string second;
    std::string disk;
    std::string channel;   // the list position, "-1" when none
    std::string eventType; // "0" alarm, "1" anything else
    int kind = kSearchByTime;
};
PlaybackSearchValues PlaybackSearchValuesOf(const PlaybackSearchChoice &choice);

// "Cookie" (when not empty); searchType=event with channelNum and eventType,
// or searchType=time alone; then year, month, day, hour, min, sec, hddNum.
CgiRequest BuildSearchPlaybackRequest(std::string_view sessionId, const PlaybackSearchValues &values);
CgiRequest BuildDvrHddRequest(std::string_view sessionId);

} // namespace vexlo
