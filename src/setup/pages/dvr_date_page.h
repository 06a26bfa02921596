// The "Date" page of the setup sheet: the DVR's clock, its date format and its
// daylight-saving rule, read with /GetDvrDate.cgi when the page is first shown
// and written with /SetDvrDate.cgi by APPLY when anything changed (family A,
// firmware "1058" or later).
#pragma once

#include "net/cgi_request.h"
#include "setup/pages/setup_page.h"

#include <array>
#include <cstdint>
#include <string_view>

class QComboBox;
class QDateEdit;
class QRadioButton;
class QTimeEdit;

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
// that is missing leaves its field as it was.
void ReadDvrDateReply(std::string_view reply, DvrDateValues &values);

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

class DVRDatePage final : public SetupSheetPage {
public:
    explicit DVRDatePage(const PageContext &context);

    // The device's values were read when the page was first shown.
    bool Read() const { return m_bRead; }
    DvrDatePageValues PageValues();
    const DvrDateValues &DeviceDate() const { return m_DeviceDate; }

    int32_t m_iFormat = -1;
    int32_t m_iStartWeekIndex = -1, m_iStartDayOfWeek = -1, m_iStartMonth = -1;
    int32_t m_iEndWeekIndex = -1, m_iEndDayOfWeek = -1, m_iEndMonth = -1;
    uint8_t m_byDaylightSaving = 0;

protected:
    bool OnInitDialog() override;
    void DoDataExchange(Ddx &dx) override;

private:
    int GetDvrDate();

    bool m_bRead = false;
    DvrDateValues m_DeviceDate;
    QDateEdit *m_pDate = nullptr;
    QTimeEdit *m_pTime = nullptr;
    QComboBox *m_pFormat = nullptr;
    QRadioButton *m_pOn = nullptr;
    QRadioButton *m_pOff = nullptr;
    QComboBox *m_pStartWeek = nullptr, *m_pStartDay = nullptr, *m_pStartMonth = nullptr;
    QComboBox *m_pEndWeek = nullptr, *m_pEndDay = nullptr, *m_pEndMonth = nullptr;
    QTimeEdit *m_pStartTime = nullptr, *m_pEndTime = nullptr, *m_pAdjust = nullptr;
};

} // namespace vexlo
