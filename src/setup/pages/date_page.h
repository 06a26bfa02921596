// The "Date" page of the setup sheet: the DVR's clock, its date format and its
// daylight-saving rule, read with /GetDvrDate.cgi when the page is first shown
// and written with /SetDvrDate.cgi by APPLY when anything changed (family A,
// firmware "1058" or later).
#pragma once

#include "setup/pages/setup_page.h"
#include "setup_core/dvr_date_values.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

class QComboBox;
class QDateEdit;
class QRadioButton;
class QTimeEdit;
class QWidget;

namespace vexlo {

class DVRDatePage final : public SetupSheetPage {
public:
    explicit DVRDatePage(const PageContext &context);
    int Apply(SheetApply &sheet) override;

    // The device's values have been read. The read starts when the page is
    // first shown and runs on the sheet's exchange; the page's controls stay
    // disabled until it has ended well.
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
    std::array<QWidget *, 14> Controls() const;
    // UI thread, after the read: the page fills in and is enabled (nothing
    // when the read failed).
    void OnDateRead(const std::optional<DvrDateValues> &read);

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
