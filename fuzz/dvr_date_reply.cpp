// Fuzz target: the Date page's reply (/GetDvrDate.cgi, KEY=value;) and the
// /SetDvrDate.cgi request built against it. The input is the reply text.
// Checked: the values read, written back in the reply's form, read the same;
// the page's values left as read send nothing; a changed date sends a valid
// request.
#include "fuzz_check.h"

#include "setup_core/dvr_date_values.h"

#include <string>

using namespace vexlo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The text on a heap block of its own size, so that a read past it shows.
    const std::string text(reinterpret_cast<const char *>(data), size);
    DvrDateValues device;
    ReadDvrDateReply(text, device);

    const DvrDateValues &d = device;
    const std::pair<const char *, int> keys[] = {
        {"YEAR", d.year},
        {"MONTH", d.month},
        {"DAY", d.day},
        {"HOUR", d.hour},
        {"MINUTE", d.minute},
        {"SECOND", d.second},
        {"FORMAT", d.format},
        {"DAYLIGHTSAVING", d.daylightSaving},
        {"STARTWEEKINDEX", d.startWeekIndex},
        {"STARTDAYOFWEEK", d.startDayOfWeek},
        {"STARTMONTH", d.startMonth},
        {"STARTHOUR", d.startHour},
        {"STARTMINUTE", d.startMinute},
        {"ENDWEEKINDEX", d.endWeekIndex},
        {"ENDDAYOFWEEK", d.endDayOfWeek},
        {"ENDMONTH", d.endMonth},
        {"ENDHOUR", d.endHour},
        {"ENDMINUTE", d.endMinute},
        {"ADJUSTHOUR", d.adjustHour},
        {"ADJUSTMINUTE", d.adjustMinute},
    };
    std::string rebuilt;
    for (const auto &[key, value] : keys)
        rebuilt += std::string(key) + "=" + std::to_string(value) + ";";
    DvrDateValues again;
    FUZZ_CHECK(ReadDvrDateReply(rebuilt, again)); // every key present
    FUZZ_CHECK(again == device);

    DvrDatePageValues page{d.year,          d.month,          d.day,        0,           d.hour,
                           d.minute,        d.second,         d.format,     d.daylightSaving,
                           d.startWeekIndex, d.startDayOfWeek, d.startMonth, d.startHour, d.startMinute,
                           d.endWeekIndex,  d.endDayOfWeek,   d.endMonth,   d.endHour,   d.endMinute,
                           d.adjustHour,    d.adjustMinute};
    FUZZ_CHECK(!BuildSetDvrDate(page, device, "0123456789abcdef").IsValid());
    page.format = -1; // a combo with no choice keeps the device's value
    page.startMonth = -1;
    FUZZ_CHECK(!BuildSetDvrDate(page, device, "0123456789abcdef").IsValid());
    page.year = static_cast<uint16_t>(d.year + 1);
    FUZZ_CHECK(BuildSetDvrDate(page, device, "0123456789abcdef").IsValid());
    DvrDateDisplayFormat(d.format);
    return 0;
}
