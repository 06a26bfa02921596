// The Date page's values without widgets: the device's date values read from
// the /GetDvrDate.cgi reply, and the /SetDvrDate.cgi request built from what
// the page holds.
#pragma once

#include "net/cgi_request.h"

#include <cstdint>
#include <string_view>

namespace vexlo {

// The DVR's date values in reply order.
struct DvrDateValues {
    uint16_t year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    uint8_t format = 0, daylightSaving = 0;
    uint8_t startWeekIndex = 0, startDayOfWeek = 0, startMonth = 0, startHour = 0, startMinute = 0;
    uint8_t endWeekIndex = 0, endDayOfWeek = 0, endMonth = 0, endHour = 0, endMinute = 0;
    uint8_t adjustHour = 0, adjustMinute = 0;
    bool operator==(const DvrDateValues &) const = default;
};

// Reads the reply's keys (matched whole, in any order) over `values`; a key
// that is missing leaves its field as it was. True when the reply held the
// date and the time (YEAR to SECOND): a reply without them (an empty or cut
// body) is not the device's date.
bool ReadDvrDateReply(std::string_view reply, DvrDateValues &values);

// What the page holds when APPLY runs. A combo without a choice (-1) counts as
// unchanged and sends the device's value.
struct DvrDatePageValues {
    uint16_t year = 0, month = 0, day = 0;
    uint8_t dayOfWeek = 0; // 0 Sunday
    uint16_t hour = 0, minute = 0, second = 0;
    int32_t format = 0;
    uint8_t daylightSaving = 0;
    int32_t startWeekIndex = 0, startDayOfWeek = 0, startMonth = 0;
    uint8_t startHour = 0, startMinute = 0;
    int32_t endWeekIndex = 0, endDayOfWeek = 0, endMonth = 0;
    uint8_t endHour = 0, endMinute = 0;
    uint8_t adjustHour = 0, adjustMinute = 0;
};

// The /SetDvrDate.cgi request, or an invalid request when nothing changed.
CgiRequest BuildSetDvrDate(const DvrDatePageValues &page, const DvrDateValues &device, std::string_view sessionId);

// The date picker's format for FORMAT `format`.
const char *DvrDateDisplayFormat(int format);

} // namespace vexlo
