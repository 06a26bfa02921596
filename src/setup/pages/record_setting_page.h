// The "Record Setting" page of the setup sheet: the DVR's manual, event and
// timer recording with their rates, overwrite, the recorded image size, the
// quality and how the total rate is shared. Read with /GetRecordSetting.cgi
// when the page is first shown and written with /SetRecordSetting.cgi by every
// APPLY once read (family A, firmware "1058" or later).
#pragma once

#include "net/cgi_request.h"
#include "setup/pages/setup_page.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

class QComboBox;
class QRadioButton;
class QWidget;

namespace vexlo {

// The device's recording settings in reply order, one byte per key.
struct RecordSettingValues {
    uint8_t manual = 0, event = 0, timer = 0;
    uint8_t videoType = 0; // 0: base rate 30, 1: 25
    uint8_t recMode = 0;   // 0 FRAME, 1 FIELD, 2 CIF
    uint8_t manualRateType = 0, motionRateType = 0, timerRateType = 0;
    uint8_t overwrite = 0;
    uint8_t quality = 0; // 6 BEST, 8 HIGH, 10 NORMAL, 16 BASIC
    uint8_t recordFix = 0; // 1 FIX, 0 GROUP
    uint8_t supportMode = 0; // bit 0 FRAME, bit 1 FIELD, bit 2 CIF
    uint8_t supportIpsShare = 0; // 3: the user chooses FIX or GROUP
    bool operator==(const RecordSettingValues &) const = default;
};

// Reads the reply's keys (matched whole, in any order) over `values`; a key
// that is missing leaves its field as it was.
void ReadRecordSettingReply(std::string_view reply, RecordSettingValues &values);

// The recorder's channel count by product: 16, 8 or 4; any other product 4.
int DvrChannelCount(std::string_view productId);

// The four rate choices: base (30, or 25 for video type 1) x channels / 4 x
// 2^image size, then each half the one before. An image size the page does not
// know counts as FRAME.
std::array<int, 4> IpsChoiceTable(int channels, uint8_t videoType, uint8_t recMode);

// What the page holds when APPLY runs. A rate combo without a choice (-1)
// counts as unchanged.
struct RecordSettingPageValues {
    uint8_t manual = 0, event = 0, timer = 0, overwrite = 0;
    uint8_t quality = 0, recMode = 0, recordFix = 0;
    int32_t eventIps = -1, manualIps = -1, timerIps = -1;
};

// The /SetRecordSetting.cgi request: each change key 1 with its value when the
// value differs from the device's, 0 alone otherwise, then always CHIPSSHARE=1
// and RECORDFIX.
CgiRequest BuildSetRecordSetting(const RecordSettingPageValues &page, const RecordSettingValues &device,
                                 std::string_view sessionId);

class DVRRecordPage final : public SetupSheetPage {
public:
    explicit DVRRecordPage(const PageContext &context);
    int Apply(SheetApply &sheet) override;

    // The device's values have been read. The read starts when the page is
    // first shown and runs on the sheet's exchange; the page's controls stay
    // disabled until it has ended well.
    bool Read() const { return m_bRead; }
    RecordSettingPageValues PageValues();
    const RecordSettingValues &DeviceSetting() const { return m_DeviceSetting; }

    int32_t m_iEventIps = -1;
    int32_t m_iManualIps = -1;
    int32_t m_iTimerIps = -1;
    int32_t m_iQuality = -1;
    uint8_t m_byManual = 0, m_byEvent = 0, m_byTimer = 0, m_byOverwrite = 0;
    uint8_t m_byQuality = 0;
    uint8_t m_byRecMode = 0;
    uint8_t m_byRecordFix = 0;

protected:
    bool OnInitDialog() override;
    void DoDataExchange(Ddx &dx) override;

private:
    std::array<QWidget *, 17> Controls() const;
    // UI thread, after the read: the page fills in and is enabled (nothing
    // when the read failed).
    void OnRecordSettingRead(const std::optional<RecordSettingValues> &read);
    void FillRates();
    void ShowPairs();
    void ChangeImageSize(uint8_t mode);

    bool m_bRead = false;
    RecordSettingValues m_DeviceSetting;
    QRadioButton *m_pManualYes = nullptr, *m_pManualNo = nullptr;
    QRadioButton *m_pEventYes = nullptr, *m_pEventNo = nullptr;
    QRadioButton *m_pTimerYes = nullptr, *m_pTimerNo = nullptr;
    QRadioButton *m_pOverwriteYes = nullptr, *m_pOverwriteNo = nullptr;
    QRadioButton *m_pFrame = nullptr, *m_pField = nullptr, *m_pCif = nullptr;
    QRadioButton *m_pFix = nullptr, *m_pGroup = nullptr;
    QComboBox *m_pManualIps = nullptr, *m_pEventIps = nullptr, *m_pTimerIps = nullptr, *m_pQuality = nullptr;
};

} // namespace vexlo
