/*
 * Builds the video type, resolution and quality or bit-rate lists, opens them from the sheet's
 * video fields and writes the changed choices back at APPLY. OnInitDialog turns the fields and the
 * session's frame size into list indexes and keeps a copy as opened; DoDataExchange moves the
 * indexes to and from the lists. Apply compares the two sets to update the fields and the decoded
 * size, and stops the live receive when a restart is needed.
 */
#include "setup/pages/video_setting_page.h"

#include "setup/pages/page_parts.h"

#include <QComboBox>
#include <QLabel>

namespace vexlo {

CSetTruneCmdPage::CSetTruneCmdPage(const PageContext &context, VideoSettingFields &fields)
    : SetupSheetPage("Video Setting", context), m_Fields(fields)
{
}

bool CSetTruneCmdPage::OnInitDialog()
{
    QWidget *w = Window();
    const float s = Context().uiScale;
    const auto combo = [&](const char *name, std::initializer_list<const char *> items, int top) {
        auto *c = new QComboBox(w);
        c->setObjectName(QString::fromUtf8(name));
        for (const char *item : items)
            c->addItem(QString::fromUtf8(item));
        PlaceDlu(c, 80, top, 80, 12, s);
        return c;
    };
    const DeviceSession &session = Context().session;
    AddLabel(w, QStringLiteral("Video Type :"), 20, 22, 55, 10, s);
    m_pVideoType = combo("VideoType", {"JPEG", "MPEG4"}, 20);
    AddLabel(w, QStringLiteral("Resolution :"), 20, 42, 55, 10, s);
    // Video mode 1 offers the 576-line sizes; any other mode offers the 480-line ones.
    if (session.videoMode == 1)
        m_pResolution = combo("Resolution", {"704 x 576", "352 x 288", "176 x 144"}, 40);
    else
        m_pResolution = combo("Resolution", {"704 x 480", "352 x 240", "176 x 112"}, 40);
    // Quality and bit rate share one place; the video type shows one of them.
    m_pQualityLabel = AddLabel(w, QStringLiteral("Quality :"), 20, 62, 55, 10, s);
    m_pQuality = combo("Quality", {"Low", "Middle", "High"}, 60);
    m_pBitRateLabel = AddLabel(w, QStringLiteral("BitRate :"), 20, 62, 55, 10, s);
    m_pBitRate = combo("BitRate", {"512K", "640K", "1M", "1.5M", "2M", "3M", "Local"}, 60);
    m_pBitRateLabel->hide();
    m_pBitRate->hide();

    m_wWidth = session.frameWidth;
    m_wHeight = session.frameHeight;
    m_Indexes = VideoSettingIndexesOf(m_Fields, m_wWidth, m_wHeight);
    // The opened copy is what Apply compares against to find changes.
    m_OpenedIndexes = m_Indexes;
    ShowRateList(m_Indexes.videoType);
    // activated fires on user picks only, so the rate list follows the user's choice.
    QObject::connect(m_pVideoType, &QComboBox::activated, w, [this](int index) { ShowRateList(index); });
    return SetupSheetPage::OnInitDialog();
}

void CSetTruneCmdPage::ShowRateList(int32_t videoTypeIndex)
{
    if (videoTypeIndex != 0 && videoTypeIndex != 1)
        return; // the lists stay as they are
    const bool quality = videoTypeIndex == 0;
    m_pQualityLabel->setVisible(quality);
    m_pQuality->setVisible(quality);
    m_pBitRateLabel->setVisible(!quality);
    m_pBitRate->setVisible(!quality);
}

void CSetTruneCmdPage::DoDataExchange(Ddx &dx)
{
    dx.ComboIndex(m_pResolution, m_Indexes.resolution);
    dx.ComboIndex(m_pVideoType, m_Indexes.videoType);
    dx.ComboIndex(m_pQuality, m_Indexes.quality);
    dx.ComboIndex(m_pBitRate, m_Indexes.bitRate);
}

int CSetTruneCmdPage::Apply(SheetApply &sheet)
{
    // TakePage fills m_Indexes from the lists through DoDataExchange on the UI thread.
    if (!WindowExists() || !sheet.TakePage(*this))
        return 1;
    FrameSize decoded{m_wWidth, m_wHeight};
    // decoded starts as the opened size and may be changed by the write; true means the live
    // receive must restart.
    const bool restart = WriteVideoSetting(m_Indexes, m_OpenedIndexes, Context().session.videoMode, m_Fields, decoded);
    // The decoded size is handed over even when no restart follows.
    sheet.SetDecodedSize(decoded);
    if (!restart)
        return 0;
    sheet.StopLiveReceive();
    return 1;
}

} // namespace vexlo
