/*
 * Edits each camera channel's title, brightness, contrast, saturation, hue, covert flag and record
 * flag. OnInitDialog reads the rows from the shared section copies under sectionsLock into fixed
 * per-channel arrays, with the title held as a padded char array, and RowOf and TakeRow convert
 * between those arrays and a CameraRow. OnEdit runs CameraEditDialog, which cleans the numbers and
 * the title as they are typed; on OK, ApplyCameraEdit updates the row and reports which sections
 * changed. Once a flag is set, the edited row is written straight into the section copies, and
 * Apply then sends DVRLIVE and/or DVRREC from those copies.
 */
#include "setup/pages/dvr_page.h"

#include "core/text_table.h"
#include "net/sys_cfg.h"
#include "setup/pages/page_parts.h"
#include "setup/system_dialog.h"
#include "setup_core/dvr_channel_rows.h"
#include "setup_core/page_section_send.h"
#include "ui/modal_runner.h"
#include "ui/qt_text.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTreeWidget>

#include <algorithm>

namespace vexlo {
namespace {

// This text is shown when the title filter cuts the typed title.
constexpr int kTextTitleLimited = 4112; // "Title is limited to 6 characters."

QString Number(unsigned value)
{
    return QString::number(value);
}

QString YesNo(uint8_t flag)
{
    return flag == 1 ? QStringLiteral("YES") : QStringLiteral("NO");
}

} // namespace

// ---- CameraEditDialog ----

CameraEditDialog::CameraEditDialog(QWidget *parent, Notifier &notifier, float uiScale)
    : DvrEditDialog(parent, uiScale)
    , m_Notifier(notifier)
{
    m_pNo = AddNumberCell();
    const char *numberLabels[] = {"BR", "CT", "ST", "HUE"};
    // k selects both the edit in m_pNumbers and its member in NumberMember, and each edit's
    // handler captures its own k.
    for (int k = 0; k < 4; ++k) {
        QLineEdit *e = AddDigitsEdit(numberLabels[k], 23);
        connect(e, &QLineEdit::textEdited, this, [this, k] { OnChangeNumber(k); });
        m_pNumbers[static_cast<size_t>(k)] = e;
    }
    m_pTitle = AddEdit("TITLE", 46);
    connect(m_pTitle, &QLineEdit::textEdited, this, [this] { OnChangeTitle(); });
    m_pCovert = AddList("COV", {QStringLiteral("NO"), QStringLiteral("YES")});
    m_pRecord = AddList("REC", {QStringLiteral("NO"), QStringLiteral("YES")});
    AddOk();
}

// Any k other than 0, 1 or 2 maps to the hue.
int32_t &CameraEditDialog::NumberMember(int k)
{
    switch (k) {
    case 0:
        return m_iBrightness;
    case 1:
        return m_iContrast;
    case 2:
        return m_iSaturation;
    default:
        return m_iHue;
    }
}

void CameraEditDialog::OnInitDialog()
{
    // The working title starts again from the initial one every time the controls are filled.
    m_strTitle = m_strInitTitle;
    m_pNo->setText(ToQString(m_strNo));
    for (int k = 0; k < 4; ++k)
        m_pNumbers[static_cast<size_t>(k)]->setText(QString::number(NumberMember(k)));
    m_pTitle->setText(ToQString(m_strTitle));
    Choose(m_pCovert, m_iCovert);
    Choose(m_pRecord, m_iRecord);
}

// An empty number edit keeps the value read before it became empty.
void CameraEditDialog::ReadControls()
{
    // ClampedDigits gives no value for an empty text, so the member keeps its last value.
    for (int k = 0; k < 4; ++k)
        if (const auto v = ClampedDigits(m_pNumbers[static_cast<size_t>(k)]->text().toStdString()))
            NumberMember(k) = *v;
    m_strTitle = m_pTitle->text().toStdString();
    m_iCovert = m_pCovert->currentIndex();
    // A list with no choice reads back as -1 here.
    m_iRecord = m_pRecord->currentIndex();
}

// All controls are read first, then the edited field is rewritten with the value's plain decimal
// text whenever that differs from what was typed.
void CameraEditDialog::OnChangeNumber(int k)
{
    ReadControls();
    QLineEdit *edit = m_pNumbers[static_cast<size_t>(k)];
    const auto value = ClampedDigits(edit->text().toStdString());
    if (!value)
        return;
    NumberMember(k) = *value;
    const QString text = QString::number(*value);
    // setText does not emit textEdited, so this rewrite does not call the handler again.
    if (edit->text() != text)
        edit->setText(text);
}

void CameraEditDialog::OnChangeTitle()
{
    ReadControls();
    // An empty title is left as it is and skips the filter.
    if (m_strTitle.empty())
        return;
    const TitleFilterResult filtered = FilterCameraTitle(m_strTitle);
    m_strTitle = filtered.text;
    m_pTitle->setText(ToQString(m_strTitle));
    // setText puts the cursor at the start, so it is moved back to the end, with nothing selected,
    // so that typing can go on.
    m_pTitle->end(false);
    // The limit message appears only when the filter actually cut characters.
    if (filtered.cut)
        m_Notifier.ShowMessage(std::string(LoadText(kTextTitleLimited)));
}

void CameraEditDialog::accept()
{
    // Reading the controls again at OK makes sure the last text in every control counts.
    ReadControls();
    QDialog::accept();
}

// ---- CameraPage ----

CameraPage::CameraPage(const PageContext &context)
    : DvrListPage("DVR", context)
{
}

bool CameraPage::OnInitDialog()
{
    BuildList(
        "CameraList", {"NO.", "TITLE", "BR", "CT", "SU", "HU", "COV", "REC"},
        {35, 65, 30, 30, 30, 30, 40, 35}, [this] { OnEdit(); }, [this] { OnEdit(); });
    std::array<CameraRow, kDvrChannels> rows;
    {
        std::lock_guard lock(Context().sectionsLock);
        rows = ReadCameraRows(Context().sections);
    }
    for (int i = 0; i < kDvrChannels; ++i) {
        TakeRow(i, rows[static_cast<size_t>(i)]);
        ShowRow(i);
    }
    return SetupSheetPage::OnInitDialog();
}

CameraRow CameraPage::RowOf(int i) const
{
    const auto k = static_cast<size_t>(i);
    CameraRow row;
    const auto &t = m_szTitle[k];
    // The title runs up to the first nul, or fills the whole array when it has no nul.
    row.title.assign(t.begin(), std::find(t.begin(), t.end(), '\0'));
    row.brightness = m_byBrightness[k];
    row.contrast = m_byContrast[k];
    row.saturation = m_bySaturation[k];
    row.hue = m_byHue[k];
    row.covert = m_byCovert[k];
    row.record = m_byRecord[k];
    return row;
}

void CameraPage::TakeRow(int i, const CameraRow &row)
{
    const auto k = static_cast<size_t>(i);
    m_szTitle[k] = {};
    // The array is cleared first so a shorter title leaves no old characters behind; a longer one
    // is cut to the array's size.
    std::copy_n(row.title.begin(), std::min(row.title.size(), m_szTitle[k].size()), m_szTitle[k].begin());
    m_byBrightness[k] = row.brightness;
    m_byContrast[k] = row.contrast;
    m_bySaturation[k] = row.saturation;
    m_byHue[k] = row.hue;
    m_byCovert[k] = row.covert;
    m_byRecord[k] = row.record;
}

void CameraPage::ShowRow(int i)
{
    QTreeWidgetItem *item = List()->topLevelItem(i);
    if (!item)
        return;
    const CameraRow row = RowOf(i);
    item->setText(1, ToQString(row.title));
    item->setText(2, Number(row.brightness));
    item->setText(3, Number(row.contrast));
    item->setText(4, Number(row.saturation));
    item->setText(5, Number(row.hue));
    item->setText(6, YesNo(row.covert));
    item->setText(7, YesNo(row.record));
}

void CameraPage::OnEdit()
{
    const int i = SelectedRow();
    if (i < 0) {
        ShowText(kTextNoItemEdited);
        return;
    }
    CameraRow row = RowOf(i);
    CameraEditDialog dialog(Window(), Context().notifier, Context().uiScale);
    // The dialog shows the channel number as a plain i + 1 string.
    dialog.m_strNo = std::to_string(i + 1);
    dialog.m_iBrightness = row.brightness;
    dialog.m_iContrast = row.contrast;
    dialog.m_iSaturation = row.saturation;
    dialog.m_iHue = row.hue;
    dialog.m_strInitTitle = row.title;
    dialog.m_iCovert = row.covert;
    dialog.m_iRecord = row.record;
    dialog.OnInitDialog();
    if (Runner().Run(dialog) == QDialog::Accepted) {
        const CameraEditResult result = ApplyCameraEdit(row,
            CameraEditValues {dialog.m_iBrightness, dialog.m_iContrast, dialog.m_iSaturation, dialog.m_iHue,
                dialog.m_strTitle, dialog.m_iCovert, dialog.m_iRecord});
        // The row is stored back even when the edit changed nothing.
        TakeRow(i, row);
        // The flags are only ever ORed in, so once set they stay set.
        m_bLiveChanged |= result.liveChanged ? 1 : 0;
        m_bRecChanged |= result.recChanged ? 1 : 0;
    }
    // Once an earlier edit has set a flag, every later edit rewrites row i into the section
    // copies, even a cancelled one.
    if (!m_bLiveChanged && !m_bRecChanged)
        return;
    ShowRow(i);
    // The lock is held until the function returns, which covers the write below.
    std::lock_guard lock(Context().sectionsLock);
    WriteCameraRow(Context().sections, i, RowOf(i));
}

// Sends DVRLIVE and DVRREC as the copies hold them when the page's flags are
// set; the flags stay set, so a later APPLY of the same sheet sends again.
int CameraPage::Apply(SheetApply &sheet)
{
    // With no window, or when TakePage refuses, APPLY counts the page as done (1) and sends
    // nothing.
    if (!WindowExists() || !sheet.TakePage(*this))
        return 1;
    // DVRLIVE is sent first, and a failure there returns 0 before DVRREC is tried.
    if (m_bLiveChanged
        && !SendPageSection(Context(), kSysCfgDVRLIVE, Context().sections.m_SysCfgDVRLIVE)) {
        ShowSectionSendFailed(Context());
        return 0;
    }
    if (m_bRecChanged && !SendPageSection(Context(), kSysCfgDVRREC, Context().sections.m_SysCfgDVRREC)) {
        ShowSectionSendFailed(Context());
        return 0;
    }
    return 1;
}

} // namespace vexlo
