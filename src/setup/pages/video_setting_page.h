// The "Video Setting" page: video type, resolution and quality or bit rate of
// the live stream. No page set adds it and APPLY does not call its step; the
// step writes the sheet's video fields only and sends no section.
#pragma once

#include "setup/pages/setup_page.h"
#include "setup_core/unlisted_page_rules.h"

#include <cstdint>

class QComboBox;
class QLabel;

namespace vexlo {

class CSetTruneCmdPage final : public SetupSheetPage {
public:
    // `fields`: the sheet's video fields the page opens from.
    CSetTruneCmdPage(const PageContext &context, VideoSettingFields &fields);

    // Writes the changed choices into the sheet's video fields and its decoded
    // size (no section is sent). A new width, height or video type stops the
    // live receive so that it starts again with them: 1 (also when the page
    // has no window); else 0.
    int Apply(SheetApply &sheet) override;

    VideoSettingIndexes m_Indexes;        // the lists' choices; -1 each until opened
    VideoSettingIndexes m_OpenedIndexes;  // as the page was opened
    uint16_t m_wWidth = 0;                // the decoded live picture's size when opened
    uint16_t m_wHeight = 0;

    QComboBox *VideoTypeCombo() const { return m_pVideoType; }
    QComboBox *ResolutionCombo() const { return m_pResolution; }
    QComboBox *QualityCombo() const { return m_pQuality; }
    QComboBox *BitRateCombo() const { return m_pBitRate; }

protected:
    bool OnInitDialog() override;
    void DoDataExchange(Ddx &dx) override;

private:
    // Index 0 shows the quality list and its label, 1 the bit-rate list.
    void ShowRateList(int32_t videoTypeIndex);

    VideoSettingFields &m_Fields;
    QComboBox *m_pVideoType = nullptr;
    QComboBox *m_pResolution = nullptr;
    QComboBox *m_pQuality = nullptr;
    QComboBox *m_pBitRate = nullptr;
    QLabel *m_pQualityLabel = nullptr;
    QLabel *m_pBitRateLabel = nullptr;
};

} // namespace vexlo
