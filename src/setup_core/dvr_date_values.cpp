/*
 * Reads the DVR's date values from a key-value reply, and builds the SetDvrDate request by
 * comparing what the Date page holds with those device values. ReadDvrDateReply overwrites only
 * the fields whose keys are present, so fields with missing keys keep their earlier values.
 * BuildSetDvrDate sorts the differences into four groups: date, format, daylight flag and daylight
 * period. It sends all keys together with four flags marking which groups differ, and when nothing
 * differs it returns a request built with kCgiCommandCount.
 */
#include "setup_core/dvr_date_values.h"

#include "net/cgi_command.h"
#include "net/cgi_reply.h"
#include "net/sys_cfg.h"

namespace vexlo {
namespace {

template <class T> void ReadKey(const KeyValueReply &reply, std::string_view key, T &field)
{
    // The reply's integer is cast to the field's type.
    if (reply.Find(key))
        field = static_cast<T>(reply.GetInt(key));
}

// A combo's choice, or the device's value when there is none.
int32_t ChoiceOr(int32_t choice, uint8_t device)
{
    // For example, a format combo at -1 with the device at 2 gives 2, which then counts as
    // unchanged.
    return choice >= 0 ? choice : device;
}

} // namespace

bool ReadDvrDateReply(std::string_view text, DvrDateValues &v)
{
    const KeyValueReply reply(text);
    bool dated = true;
    // dated only checks that the six keys are present; every key below is still read even when it
    // is false.
    for (const char *key : {"YEAR", "MONTH", "DAY", "HOUR", "MINUTE", "SECOND"})
        dated = dated && reply.Find(key).has_value();
    ReadKey(reply, "YEAR", v.year);
    ReadKey(reply, "MONTH", v.month);
    ReadKey(reply, "DAY", v.day);
    ReadKey(reply, "HOUR", v.hour);
    ReadKey(reply, "MINUTE", v.minute);
    ReadKey(reply, "SECOND", v.second);
    ReadKey(reply, "FORMAT", v.format);
    ReadKey(reply, "DAYLIGHTSAVING", v.daylightSaving);
    ReadKey(reply, "STARTWEEKINDEX", v.startWeekIndex);
    ReadKey(reply, "STARTDAYOFWEEK", v.startDayOfWeek);
    ReadKey(reply, "STARTMONTH", v.startMonth);
    ReadKey(reply, "STARTHOUR", v.startHour);
    ReadKey(reply, "STARTMINUTE", v.startMinute);
    ReadKey(reply, "ENDWEEKINDEX", v.endWeekIndex);
    ReadKey(reply, "ENDDAYOFWEEK", v.endDayOfWeek);
    ReadKey(reply, "ENDMONTH", v.endMonth);
    ReadKey(reply, "ENDHOUR", v.endHour);
    ReadKey(reply, "ENDMINUTE", v.endMinute);
    ReadKey(reply, "ADJUSTHOUR", v.adjustHour);
    ReadKey(reply, "ADJUSTMINUTE", v.adjustMinute);
    return dated;
}

CgiRequest BuildSetDvrDate(const DvrDatePageValues &p, const DvrDateValues &d, std::string_view sessionId)
{
    // Day of week is not compared, so a different DAYOFWEEK on its own does not count as a change.
    const bool chDate = p.year != d.year || p.month != d.month || p.day != d.day || p.hour != d.hour ||
                        p.minute != d.minute || p.second != d.second;
    const int32_t format = ChoiceOr(p.format, d.format);
    const bool chFormat = format != d.format;
    // The daylight value is not a combo index, so it is compared directly.
    const bool chDaylight = p.daylightSaving != d.daylightSaving;
    const int32_t sw = ChoiceOr(p.startWeekIndex, d.startWeekIndex), sd = ChoiceOr(p.startDayOfWeek, d.startDayOfWeek),
                  sm = ChoiceOr(p.startMonth, d.startMonth), ew = ChoiceOr(p.endWeekIndex, d.endWeekIndex),
                  ed = ChoiceOr(p.endDayOfWeek, d.endDayOfWeek), em = ChoiceOr(p.endMonth, d.endMonth);
    // Hours and minutes are plain numbers; only the week, day and month combos go through
    // ChoiceOr.
    const bool chTime = sw != d.startWeekIndex || sd != d.startDayOfWeek || sm != d.startMonth ||
                        ew != d.endWeekIndex || ed != d.endDayOfWeek || em != d.endMonth ||
                        p.startHour != d.startHour || p.startMinute != d.startMinute || p.endHour != d.endHour ||
                        p.endMinute != d.endMinute || p.adjustHour != d.adjustHour ||
                        p.adjustMinute != d.adjustMinute;
    CgiRequest request = SessionCgiRequest(kCgiSetDvrDate, sessionId);
    // Nothing is sent when all four groups match the device.
    if (!chDate && !chFormat && !chDaylight && !chTime) {
        CgiRequest none(kCgiCommandCount); // invalid: nothing to send
        return none;
    }
    // Every key is sent, in this order, whichever group changed; the four change flags go as 0 or
    // 1.
    const std::pair<const char *, int32_t> keys[] = {
        {"YEAR", p.year},
        {"MONTH", p.month},
        {"DAY", p.day},
        {"DAYOFWEEK", p.dayOfWeek},
        {"HOUR", p.hour},
        {"MINUTE", p.minute},
        {"SECOND", p.second},
        {"FORMAT", format},
        {"DAYLIGHTSAVING", p.daylightSaving},
        {"CHDATE", chDate},
        {"CHFORMAT", chFormat},
        {"CHDAYLIGHT", chDaylight},
        {"CHDAYLIGHTTIME", chTime},
        {"STARTWEEKINDEX", sw},
        {"STARTDAYOFWEEK", sd},
        {"STARTMONTH", sm},
        {"STARTHOUR", p.startHour},
        {"STARTMINUTE", p.startMinute},
        {"ENDWEEKINDEX", ew},
        {"ENDDAYOFWEEK", ed},
        {"ENDMONTH", em},
        {"ENDHOUR", p.endHour},
        {"ENDMINUTE", p.endMinute},
        {"ADJUSTHOUR", p.adjustHour},
        {"ADJUSTMINUTE", p.adjustMinute},
    };
    for (const auto &[key, value] : keys)
        request.AddIntParam(key, value);
    return request;
}

const char *DvrDateDisplayFormat(int format)
{
    // Format 0 and any unknown value share the year-first layout.
    switch (format) {
    case 1:
        return "MMM - dd - yyyy";
    case 2:
        return "dd - MMM - yyyy";
    default:
        return "yyyy - MMM - dd";
    }
}

} // namespace vexlo
