/*
 * Builds the playback search dialog from fixed dialog-unit geometry, fills its disk and channel
 * lists from the device and the model on first show, and turns the user's choices into a
 * /SearchPlayBack.cgi request on OK. The four combo boxes sit in m_combos in the order of
 * kComboRows, so the index constants and Combo's lookup by control id depend on that shared order.
 * The constructor creates every control with no selection. showEvent runs OnInitDialog once, which
 * fills the lists and then selects the top item of each only when both fills succeed. OnOK reads
 * the controls through SelectedText and SelectedIndex, which treat typed-over text as no
 * selection.
 */
#include "mainwnd/playback_search_dlg.h"

#include "core/app_state.h"
#include "core/helpers.h"
#include "mainwnd/channel_strip.h"
#include "net/cgi_channel.h"
#include "net/cgi_command.h"
#include "ui/qt_text.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDateTime>
#include <QFontInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionSpinBox>
#include <QTimeEdit>

#include <algorithm>
#include <vector>

namespace vexlo {
namespace {

// Dialog units are 2 pixels each way.
constexpr int kDlu = 2;

// Scales a dialog-unit rectangle to pixels: Dlu(148, 15, 50, 14) gives x 296, y 30, width 100 and
// height 28.
QRect Dlu(int x, int y, int w, int h)
{
    return QRect(x * kDlu, y * kDlu, w * kDlu, h * kDlu);
}

// The combo boxes' rows: id, place of the field (its drop-down list below it).
struct ComboRow {
    int id;
    int y;
    const char *label;
};
// Row i describes m_combos[i]: the constructor labels and places combo i from row i, and Combo
// maps an id back through the same order.
const ComboRow kComboRows[4] = {
    {CPlaybackSearchDlg::IDC_SEARCH_TYPE, 16, "Search Type :"},
    {CPlaybackSearchDlg::IDC_HDD, 34, "HDD Num :"},
    {CPlaybackSearchDlg::IDC_CHANNEL, 52, "Channel Num :"},
    {CPlaybackSearchDlg::IDC_EVENT_TYPE, 70, "Event Type :"},
};
// These index both kComboRows and m_combos, so they must stay in step with the table's rows.
constexpr size_t kSearchTypeCombo = 0;
constexpr size_t kDiskCombo = 1;
constexpr size_t kChannelCombo = 2;
constexpr size_t kEventCombo = 3;

// The locale's long date format, with the names of day and month shortened
// when the longest date of that form would not fit the picker's field.
QString FittingLongDateFormat(QDateEdit &picker)
{
    // The room is the edit field's width as the widget's own style reports it, so the frame and
    // the arrow buttons are already taken off.
    const QString longFormat = QLocale().dateFormat(QLocale::LongFormat);
    QStyleOptionSpinBox option;
    option.initFrom(&picker);
    option.subControls = QStyle::SC_SpinBoxEditField | QStyle::SC_SpinBoxUp | QStyle::SC_SpinBoxDown;
    option.frame = picker.hasFrame();
    const int room = picker.style()->subControlRect(QStyle::CC_SpinBox, &option, QStyle::SC_SpinBoxEditField, &picker)
                         .width() -
                     4; // the field's own text margins
    const QDate widest(2028, 9, 27); // a Wednesday in September
    if (picker.fontMetrics().horizontalAdvance(QLocale().toString(widest, longFormat)) <= room)
        return longFormat;
    // Only full day and month names are shortened; every other part of the locale's format stays
    // as it is.
    QString shorter = longFormat;
    shorter.replace(QStringLiteral("dddd"), QStringLiteral("ddd")).replace(QStringLiteral("MMMM"), QStringLiteral("MMM"));
    return shorter;
}

} // namespace

// The recorders' channel counts are the channel strip's.
int PlaybackChannelCount(std::string_view productId)
{
    return StripChannelCount(productId);
}

CPlaybackSearchDlg::CPlaybackSearchDlg(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Playback Search"));
    // 224 by 138 units is 448 by 276 pixels.
    setFixedSize(224 * kDlu, 138 * kDlu);

    // Every control exists from the start, whatever the device answers.
    m_pOk = new QPushButton(QStringLiteral("OK"), this);
    m_pOk->setGeometry(Dlu(148, 15, 50, 14));
    m_pOk->setDefault(true);
    connect(m_pOk, &QPushButton::clicked, this, &CPlaybackSearchDlg::OnOK);
    m_pCancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_pCancel->setGeometry(Dlu(148, 36, 50, 14));
    connect(m_pCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto *group = new QGroupBox(QStringLiteral("Date && Time"), this);
    group->setGeometry(Dlu(20, 88, 188, 35));

    // The loop runs over m_combos' four slots, so kComboRows needs at least as many rows.
    for (size_t i = 0; i < m_combos.size(); ++i) {
        const ComboRow &row = kComboRows[i];
        auto *label = new QLabel(QString::fromUtf8(row.label), this);
        label->setGeometry(Dlu(21, row.y, 57, 12));
        auto *combo = new QComboBox(this);
        // The control id becomes the object name, so each combo can be found by its id as text.
        combo->setObjectName(QString::number(row.id));
        // The field can be edited, but NoInsert never adds typed text as an item; SelectedIndex
        // later reads such typed text as no selection.
        combo->setEditable(true);
        combo->setInsertPolicy(QComboBox::NoInsert);
        combo->setGeometry(Dlu(83, row.y, 49, 12));
        // The 49-unit fields hold "EVENT SEARCH" in letters two pixels smaller
        // than the dialog's, set a little closer.
        QFont small = combo->font();
        // std::max keeps the pixel size at least 1 for a font of 2 pixels or less.
        small.setPixelSize(std::max(1, QFontInfo(small).pixelSize() - 2));
        small.setLetterSpacing(QFont::AbsoluteSpacing, -0.25);
        combo->setFont(small);
        m_combos[i] = combo;
    }
    // AddSorted places each item by SortedInsertPosition, so the final order follows that
    // function, not the order listed here.
    for (const char *item : {"TIME SEARCH", "EVENT SEARCH"})
        AddSorted(m_combos[kSearchTypeCombo], item);
    for (const char *item : {"MOTION", "ALARM"})
        AddSorted(m_combos[kEventCombo], item);
    // Nothing is selected until the dialog has started.
    for (QComboBox *combo : m_combos)
        combo->setCurrentIndex(-1);
    // activated fires only on a user's choice, not on the setCurrentIndex calls, so the event and
    // channel lists keep their enabled state until the user picks a search type.
    connect(m_combos[kSearchTypeCombo], &QComboBox::activated, this, &CPlaybackSearchDlg::OnSelchangeSearchType);

    const QDateTime now = QDateTime::currentDateTime();
    m_pDate = new QDateEdit(now.date(), this);
    m_pDate->setObjectName(QString::number(IDC_DATE));
    m_pDate->setAlignment(Qt::AlignRight);
    m_pDate->setGeometry(Dlu(31, 101, 74, 13));
    // This has to follow setGeometry, because the format is fitted to the field's final width.
    m_pDate->setDisplayFormat(FittingLongDateFormat(*m_pDate));
    m_pTime = new QTimeEdit(now.time(), this);
    m_pTime->setObjectName(QString::number(IDC_TIME));
    m_pTime->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    m_pTime->setAlignment(Qt::AlignRight);
    m_pTime->setGeometry(Dlu(120, 101, 70, 12));
}

CPlaybackSearchDlg::~CPlaybackSearchDlg() = default;

void CPlaybackSearchDlg::showEvent(QShowEvent *event)
{
    // m_bInitDone limits OnInitDialog to the first show, so showing the dialog again after hiding
    // it neither refills the lists nor adds their items twice.
    if (!m_bInitDone) {
        m_bInitDone = true;
        OnInitDialog();
    }
    QDialog::showEvent(event);
}

int CPlaybackSearchDlg::OnInitDialog()
{
    // The && short-circuits: when the disks cannot be read, the channel list is not filled, and a
    // channel count of 0 also leaves ready false.
    const bool ready = FillDiskList() && FillChannelList();
    // Adding to an empty list selects its first item; without a start, no
    // list keeps a selection.
    for (QComboBox *combo : m_combos)
        combo->setCurrentIndex(ready && combo->count() > 0 ? 0 : -1);
    return ready ? 1 : 0;
}

int CPlaybackSearchDlg::FillDiskList()
{
    // A short reply reads zeros past its end.
    std::vector<uint8_t> reply(kDvrHddBufferBytes, 0);
    size_t length = 0;
    // A failed command returns 0 before the disk fields or the list are touched.
    if (!SendSessionCommand(BuildDvrHddRequest(g_szSessionID.Get()), reply, &length))
        return 0;
    // Only the first kDvrHddReplyBytes bytes of the zero-filled buffer are parsed.
    const DvrHddReply parsed = ParseDvrHddReply(std::span<const uint8_t>(reply.data(), kDvrHddReplyBytes));
    m_byDiskMap = parsed.byDiskMap;
    m_byDiskFlag = parsed.byDiskFlag;
    for (const std::string &name : DiskListItems(parsed))
        AddSorted(m_combos[kDiskCombo], name);
    return 1;
}

int CPlaybackSearchDlg::FillChannelList()
{
    const int count = PlaybackChannelCount(CurrentProductId());
    // Inserting at index i in turn keeps numeric order without AddSorted: a count of 4 gives 1, 2,
    // 3, 4.
    for (int i = 0; i < count; ++i)
        m_combos[kChannelCombo]->insertItem(i, QString::number(i + 1));
    return count;
}

void CPlaybackSearchDlg::OnSelchangeSearchType()
{
    // An empty selection, meaning no item or typed text, differs from "TIME SEARCH", so it enables
    // both lists.
    const bool enable = SelectedText(m_combos[kSearchTypeCombo]) != "TIME SEARCH";
    m_combos[kEventCombo]->setEnabled(enable);
    m_combos[kChannelCombo]->setEnabled(enable);
}

void CPlaybackSearchDlg::OnOK()
{
    PlaybackSearchChoice choice;
    const QDate date = m_pDate->date();
    const QTime time = m_pTime->time();
    choice.year = date.year();
    choice.month = date.month();
    choice.day = date.day();
    choice.hour = time.hour();
    choice.minute = time.minute();
    choice.second = time.second();
    // The channel is taken by index and the other lists by text; -1 or an empty text stands for no
    // valid selection.
    choice.channelIndex = SelectedIndex(m_combos[kChannelCombo]);
    choice.disk = SelectedText(m_combos[kDiskCombo]);
    choice.eventType = SelectedText(m_combos[kEventCombo]);
    choice.searchType = SelectedText(m_combos[kSearchTypeCombo]);
    const PlaybackSearchValues values = PlaybackSearchValuesOf(choice);
    // The request is sent for every search type, and only after that does an event search end the
    // dialog; a time search that is sent leaves the dialog open.
    if (SendSearchPlayback(values) && values.kind == kSearchByEvent)
        done(QDialog::Accepted);
}

int CPlaybackSearchDlg::SendSearchPlayback(const PlaybackSearchValues &values)
{
    return SendSessionCommand(BuildSearchPlaybackRequest(g_szSessionID.Get(), values));
}

QComboBox *CPlaybackSearchDlg::Combo(int id) const
{
    // Finds the id in kComboRows and returns the combo at the same index; any other id, including
    // the date and time ids, gives nullptr.
    for (size_t i = 0; i < m_combos.size(); ++i)
        if (kComboRows[i].id == id)
            return m_combos[i];
    return nullptr;
}

std::string CPlaybackSearchDlg::SelectedText(const QComboBox *combo)
{
    const int index = SelectedIndex(combo);
    return index < 0 ? std::string() : combo->itemText(index).toStdString();
}

int CPlaybackSearchDlg::SelectedIndex(const QComboBox *combo)
{
    const int index = combo->currentIndex();
    // When the item text differs from the field's current text, the user typed over the selection,
    // so the result is -1.
    if (index < 0 || combo->currentText() != combo->itemText(index))
        return -1;
    return index;
}

void CPlaybackSearchDlg::AddSorted(QComboBox *combo, const std::string &text)
{
    // Collects the present items so that SortedInsertPosition can choose where the new text goes.
    std::vector<std::string> items;
    for (int i = 0; i < combo->count(); ++i)
        items.push_back(combo->itemText(i).toStdString());
    combo->insertItem(static_cast<int>(SortedInsertPosition(items, text)), ToQString(text));
}

int RunPlaybackSearch(QWidget *parent, IModalRunner &runner)
{
    // The dialog lives on the stack for the whole run; runner decides how it is shown, and its
    // result is returned as it is.
    CPlaybackSearchDlg dialog(parent);
    return runner.Run(dialog);
}

} // namespace vexlo
