/*
 * Reads the DVR's recording settings with /GetRecordSetting.cgi, shows them on the "Record
 * Setting" page and sends changes with /SetRecordSetting.cgi. OnInitDialog builds every control
 * disabled and, for family A with firmware "1058" or later, starts the read on the sheet's
 * exchange. OnRecordSettingRead then keeps the reply in m_DeviceSetting, copies it into the
 * working members, fills the rate combos, enables the controls and connects the click handlers.
 * The m_by* members hold the radio choices and the m_i* members the combo indices. Apply turns
 * PageValues and m_DeviceSetting into one request through BuildSetRecordSetting.
 */
#include "setup/pages/record_setting_page.h"

#include "net/cgi_command.h"
#include "net/cgi_reply.h"
#include "net/sys_cfg.h"
#include "setup/pages/page_parts.h"
#include "setup/system_dialog.h"

#include <QComboBox>
#include <QGroupBox>
#include <QRadioButton>

#include <algorithm>

namespace vexlo {
namespace {

// Combo index i stands for device quality kQualities[i]; QualityIndex and PageValues convert
// between the two.
constexpr std::array<uint8_t, 4> kQualities = {6, 8, 10, 16}; // "BEST", "HIGH", "NORMAL", "BASIC"

// Device quality to combo index: 10 gives 2, while a value not in the table, such as 12, gives -1,
// which ComboChoice loads as no choice.
int QualityIndex(uint8_t quality)
{
    const auto it = std::find(kQualities.begin(), kQualities.end(), quality);
    return it == kQualities.end() ? -1 : static_cast<int>(it - kQualities.begin());
}

} // namespace

void ReadRecordSettingReply(std::string_view text, RecordSettingValues &v)
{
    const KeyValueReply reply(text);
    reply.ReadInt("MANUAL", v.manual);
    reply.ReadInt("EVENT", v.event);
    reply.ReadInt("TIMER", v.timer);
    reply.ReadInt("VIDEOTYPE", v.videoType);
    reply.ReadInt("RECMODE", v.recMode);
    reply.ReadInt("MANUALRATETYPE", v.manualRateType);
    reply.ReadInt("MOTIONRATETYPE", v.motionRateType);
    reply.ReadInt("TIMERRATETYPE", v.timerRateType);
    reply.ReadInt("OVERWRITE", v.overwrite);
    reply.ReadInt("QUALITY", v.quality);
    reply.ReadInt("RECORDFIX", v.recordFix);
    reply.ReadInt("SUPPORTMODE", v.supportMode);
    reply.ReadInt("SUPPORTIPSSHARE", v.supportIpsShare);
}

int DvrChannelCount(std::string_view productId)
{
    if (productId == "K9P2")
        return 16;
    if (productId == "K9P4")
        return 8;
    return 4; // "K9P6" and anything else
}

std::array<int, 4> IpsChoiceTable(int channels, uint8_t videoType, uint8_t recMode)
{
    // Worked: 16 channels, video type 0, FIELD (1) gives 30 x 4 x 2 = 240, then 120, 60 and 30.
    const int base = videoType == 1 ? 25 : 30;
    std::array<int, 4> rates{};
    // channels / 4 is integer division; a recMode above 2 shifts by 0, the same as FRAME.
    rates[0] = base * (channels / 4) * (1 << (recMode <= 2 ? recMode : 0));
    for (size_t i = 1; i < rates.size(); ++i)
        rates[i] = rates[i - 1] / 2;
    return rates;
}

CgiRequest BuildSetRecordSetting(const RecordSettingPageValues &p, const RecordSettingValues &d,
                                 std::string_view sessionId)
{
    CgiRequest request = SessionCgiRequest(kCgiSetRecordSetting, sessionId);
    // A rate combo without a choice sends the device's value, which is no change.
    const auto rate = [](int32_t choice, uint8_t device) { return choice >= 0 ? choice : int32_t{device}; };
    // Each entry holds a change-flag key, a value key, the page's value and the device's value. A
    // rate combo index is sent as the rate type, because OnRecordSettingRead loads the rate type
    // as the index.
    const struct {
        const char *change, *key;
        int32_t value;
        uint8_t device;
    } entries[] = {
        {"CHMANUALREC", "MANUAL", p.manual, d.manual},
        {"CHEVENTREC", "EVENT", p.event, d.event},
        {"CHTIMERREC", "TIMER", p.timer, d.timer},
        {"CHOV", "OVERWRITE", p.overwrite, d.overwrite},
        {"CHQT", "QUALITY", p.quality, d.quality},
        {"CHRECMODE", "RECMODE", p.recMode, d.recMode},
        {"CHMOTIONRATE", "MOTIONRATETYPE", rate(p.eventIps, d.motionRateType), d.motionRateType},
        {"CHMANUALRATE", "MANUALRATETYPE", rate(p.manualIps, d.manualRateType), d.manualRateType},
        {"CHTIMERRATE", "TIMERRATETYPE", rate(p.timerIps, d.timerRateType), d.timerRateType},
    };
    for (const auto &e : entries) {
        // Worked: page quality 8 against device 6 adds CHQT=1 and QUALITY=8. A manual rate of -1
        // against device 2 becomes 2, which adds CHMANUALRATE=0 and no MANUALRATETYPE.
        const bool changed = e.value != e.device;
        request.AddIntParam(e.change, changed ? 1 : 0);
        if (changed)
            request.AddIntParam(e.key, e.value);
    }
    // CHIPSSHARE and RECORDFIX go into every request, even when recordFix equals the device's
    // value.
    request.AddIntParam("CHIPSSHARE", 1);
    request.AddIntParam("RECORDFIX", p.recordFix);
    return request;
}

DVRRecordPage::DVRRecordPage(const PageContext &context) : SetupSheetPage("Record Setting", context)
{
}

namespace {

// The device's recording settings, read with /GetRecordSetting.cgi. Exchange worker.
std::optional<RecordSettingValues> ReadRecordSetting(CommandExchange &commands)
{
    const auto reply = ReadKeyValueCommand(commands, kCgiGetRecordSetting);
    if (!reply)
        return std::nullopt;
    // Starts all zero, so a key missing from the reply reads as 0.
    RecordSettingValues values;
    ReadRecordSettingReply(*reply, values);
    return values;
}

} // namespace

void DVRRecordPage::FillRates()
{
    // The rates follow the working image size m_byRecMode, not the device's recMode, so a size
    // click changes the table.
    const auto rates = IpsChoiceTable(DvrChannelCount(Context().session.productId), m_DeviceSetting.videoType,
                                      m_byRecMode);
    for (QComboBox *c : {m_pTimerIps, m_pManualIps, m_pEventIps}) {
        // Blocks the combo's signals while it is cleared and refilled, so these changes reach no
        // connected handler.
        const QSignalBlocker block(c);
        c->clear();
        for (int r : rates)
            c->addItem(QString::number(r));
    }
}

// Each YES/NO pair, the image size and the rate sharing from the members.
void DVRRecordPage::ShowPairs()
{
    // The radios are not auto-exclusive, so both buttons of a pair are set explicitly.
    const auto pair = [](QRadioButton *yes, QRadioButton *no, bool on) {
        yes->setChecked(on);
        no->setChecked(!on);
    };
    pair(m_pManualYes, m_pManualNo, m_byManual != 0);
    pair(m_pEventYes, m_pEventNo, m_byEvent != 0);
    pair(m_pTimerYes, m_pTimerNo, m_byTimer != 0);
    pair(m_pOverwriteYes, m_pOverwriteNo, m_byOverwrite != 0);
    // One size radio is checked for modes 0..2; any other mode leaves all three unchecked.
    m_pFrame->setChecked(m_byRecMode == 0);
    m_pField->setChecked(m_byRecMode == 1);
    m_pCif->setChecked(m_byRecMode == 2);
    // FIX is the YES side of this pair: recordFix 1 checks FIX and 0 checks GROUP.
    pair(m_pFix, m_pGroup, m_byRecordFix != 0);
}

// FRAME, FIELD or CIF chosen: another size offers its own rates, each combo at
// its first (highest); the same size keeps the choices. CIF always records
// with a fixed share, FRAME lets the user choose again.
void DVRRecordPage::ChangeImageSize(uint8_t mode)
{
    UpdateData(true); // the rate choices made since, kept for the same size
    if (m_byRecMode != mode) {
        m_byRecMode = mode;
        FillRates();
        m_iEventIps = m_iManualIps = m_iTimerIps = 0;
    }
    if (mode == 0) {
        m_pFix->setEnabled(true);
        m_pGroup->setEnabled(true);
    } else if (mode == 2) {
        m_byRecordFix = 1;
        m_pFix->setEnabled(false);
        m_pGroup->setEnabled(false);
    }
    ShowPairs();
    // Runs after the refill, so the reset indices select items the combos now hold.
    UpdateData(false);
}

bool DVRRecordPage::OnInitDialog()
{
    QWidget *w = Window();
    const float s = Context().uiScale;
    // The group boxes are siblings drawn behind the controls, not their parents, so every control
    // is a child of w.
    const auto group = [&](const char *text, int l, int t, int wd, int h) {
        PlaceDlu(new QGroupBox(QString::fromUtf8(text), w), l, t, wd, h, s);
    };
    // Every radio shares the parent w, so Qt's auto-exclusion would join all of them into one
    // group. Exclusion is therefore off, and ShowPairs keeps each pair apart.
    const auto radio = [&](const char *name, const char *text, int l, int t, int wd) {
        auto *r = new QRadioButton(QString::fromUtf8(text), w);
        r->setObjectName(QString::fromUtf8(name));
        r->setAutoExclusive(false); // the handlers set each pair
        PlaceDlu(r, l, t, wd, 10, s);
        return r;
    };
    const auto combo = [&](const char *name, int l, int t, int wd) {
        auto *c = new QComboBox(w);
        c->setObjectName(QString::fromUtf8(name));
        PlaceDlu(c, l, t, wd, 13, s);
        return c;
    };
    group("MANUAL RECORD", 31, 3, 166, 24);
    m_pManualYes = radio("ManualYes", "YES", 39, 13, 30);
    m_pManualNo = radio("ManualNo", "NO", 82, 13, 26);
    AddLabel(w, QStringLiteral("IPS :"), 125, 13, 24, 11, s);
    // The rate combos stay empty here; FillRates fills them after the read.
    m_pManualIps = combo("ManualIps", 152, 12, 34);
    group("EVENT RECORD", 31, 29, 166, 24);
    m_pEventYes = radio("EventYes", "YES", 39, 38, 30);
    m_pEventNo = radio("EventNo", "NO", 82, 38, 26);
    AddLabel(w, QStringLiteral("IPS :"), 125, 39, 24, 11, s);
    m_pEventIps = combo("EventIps", 152, 38, 34);
    group("TIMER RECORD", 31, 56, 166, 24);
    m_pTimerYes = radio("TimerYes", "YES", 40, 66, 30);
    m_pTimerNo = radio("TimerNo", "NO", 83, 66, 26);
    AddLabel(w, QStringLiteral("IPS :"), 126, 67, 24, 11, s);
    m_pTimerIps = combo("TimerIps", 153, 65, 34);
    group("OVERWRITE", 5, 82, 80, 22);
    m_pOverwriteYes = radio("OverwriteYes", "YES", 17, 91, 29);
    m_pOverwriteNo = radio("OverwriteNo", "NO", 47, 91, 26);
    group("RECORD IMG SIZE", 92, 82, 135, 22);
    m_pFrame = radio("Frame", "FRAME", 97, 91, 44);
    m_pField = radio("Field", "FIELD", 148, 91, 41);
    m_pCif = radio("Cif", "CIF", 196, 91, 29);
    group("RECORD QUALITY", 5, 105, 80, 25);
    // The item order matches kQualities: BEST 6, HIGH 8, NORMAL 10, BASIC 16.
    m_pQuality = combo("Quality", 14, 115, 61);
    m_pQuality->addItems({QStringLiteral("BEST"), QStringLiteral("HIGH"), QStringLiteral("NORMAL"),
                          QStringLiteral("BASIC")});
    group("TOTAL IPS SHARE", 92, 105, 135, 25);
    m_pFix = radio("Fix", "FIX", 113, 116, 27);
    m_pGroup = radio("Group", "GROUP", 173, 116, 46);

    // Until the device's values have come, and for good when they do not:
    // every control disabled.
    for (QWidget *c : Controls())
        c->setEnabled(false);
    const DeviceSession &session = Context().session;
    // Other families or older firmware never start the read, so Read() stays false and Apply sends
    // nothing.
    if (session.Family() == ModelFamily::A && FirmwareAtLeast(session.firmware, "1058")) {
        // The device may be slow or silent: the read runs on the sheet's
        // exchange, and the page fills in when it has ended.
        CommandExchange &commands = Context().commands;
        // The worker holds `commands` by reference and returns a closure that copies the result;
        // that closure calls OnRecordSettingRead once the exchange has ended.
        RunSheetExchange("RecordSettingRead",
                         [this, &commands](std::stop_token, const auto &) -> SheetExchange::Finish {
                             std::optional<RecordSettingValues> read = ReadRecordSetting(commands);
                             return [this, read] { OnRecordSettingRead(read); };
                         });
    }
    return PropertyPage::OnInitDialog();
}

std::array<QWidget *, 17> DVRRecordPage::Controls() const
{
    // The 13 radios and 4 combos that the enable loops in OnInitDialog and OnRecordSettingRead
    // walk through.
    return {m_pManualYes, m_pManualNo, m_pEventYes, m_pEventNo, m_pTimerYes,  m_pTimerNo,
            m_pOverwriteYes, m_pOverwriteNo, m_pFrame, m_pField, m_pCif, m_pFix,
            m_pGroup, m_pManualIps, m_pEventIps, m_pTimerIps, m_pQuality};
}

void DVRRecordPage::OnRecordSettingRead(const std::optional<RecordSettingValues> &read)
{
    if (!read)
        return; // the page stays disabled and APPLY sends nothing of it
    // Kept as the baseline that BuildSetRecordSetting compares against; Apply does not update it
    // after sending, so later APPLYs compare against the values first read.
    m_DeviceSetting = *read;
    m_bRead = true;
    for (QWidget *c : Controls())
        c->setEnabled(true);
    const RecordSettingValues &d = m_DeviceSetting;
    m_byManual = d.manual;
    m_byEvent = d.event;
    m_byTimer = d.timer;
    m_byOverwrite = d.overwrite;
    m_byRecMode = d.recMode;
    m_byQuality = d.quality;
    m_byRecordFix = d.recordFix;
    // The combos are filled before the indices are set, so the closing UpdateData(false) finds the
    // items to select.
    FillRates();
    // Device rate types are used as combo indices. One outside 0..3 loads as no choice and is sent
    // back as the device's value, which counts as no change.
    m_iEventIps = d.motionRateType;
    m_iManualIps = d.manualRateType;
    m_iTimerIps = d.timerRateType;
    // Size radios the device lacks are hidden; supportMode 5, for example, shows FRAME and CIF.
    m_pFrame->setVisible((d.supportMode & 1) != 0);
    m_pField->setVisible((d.supportMode & 2) != 0);
    m_pCif->setVisible((d.supportMode & 4) != 0);
    // Any value but 3 locks FIX and GROUP at the value read.
    if (d.supportIpsShare != 3) {
        m_pFix->setEnabled(false);
        m_pGroup->setEnabled(false);
    }
    // A quality not in kQualities gives -1, and PageValues then keeps m_byQuality, the device's
    // value.
    m_iQuality = QualityIndex(d.quality);
    ShowPairs();

    // Each handler writes through a reference to a page member, which lives as long as the page.
    // It then redraws both buttons of every pair, because auto-exclusion is off.
    const auto yesNo = [this](QRadioButton *yes, QRadioButton *no, uint8_t &member) {
        QObject::connect(yes, &QRadioButton::clicked, this, [this, &member] {
            member = 1;
            ShowPairs();
        });
        QObject::connect(no, &QRadioButton::clicked, this, [this, &member] {
            member = 0;
            ShowPairs();
        });
    };
    yesNo(m_pManualYes, m_pManualNo, m_byManual);
    yesNo(m_pEventYes, m_pEventNo, m_byEvent);
    yesNo(m_pTimerYes, m_pTimerNo, m_byTimer);
    yesNo(m_pOverwriteYes, m_pOverwriteNo, m_byOverwrite);
    // FIX sets m_byRecordFix to 1 and GROUP sets it to 0.
    yesNo(m_pFix, m_pGroup, m_byRecordFix);
    QObject::connect(m_pFrame, &QRadioButton::clicked, this, [this] { ChangeImageSize(0); });
    QObject::connect(m_pField, &QRadioButton::clicked, this, [this] { ChangeImageSize(1); });
    QObject::connect(m_pCif, &QRadioButton::clicked, this, [this] { ChangeImageSize(2); });
    UpdateData(false);
}

void DVRRecordPage::DoDataExchange(Ddx &dx)
{
    // Only the combos go through the exchange; the radios are drawn by ShowPairs, and their
    // members are set by the click handlers.
    ComboChoice(dx, m_pEventIps, m_iEventIps);
    ComboChoice(dx, m_pManualIps, m_iManualIps);
    ComboChoice(dx, m_pTimerIps, m_iTimerIps);
    ComboChoice(dx, m_pQuality, m_iQuality);
}

RecordSettingPageValues DVRRecordPage::PageValues()
{
    // Reads the combo indices into the members before they are copied out.
    UpdateData(true);
    // A quality chosen; without a choice the working value stays.
    if (m_iQuality >= 0 && m_iQuality < static_cast<int32_t>(kQualities.size()))
        m_byQuality = kQualities[static_cast<size_t>(m_iQuality)];
    RecordSettingPageValues v;
    v.manual = m_byManual;
    v.event = m_byEvent;
    v.timer = m_byTimer;
    v.overwrite = m_byOverwrite;
    v.quality = m_byQuality;
    v.recMode = m_byRecMode;
    v.recordFix = m_byRecordFix;
    // The rate indices pass as they stand; BuildSetRecordSetting turns -1 into the device's value.
    v.eventIps = m_iEventIps;
    v.manualIps = m_iManualIps;
    v.timerIps = m_iTimerIps;
    return v;
}

// The page's sender, run by APPLY (family A): /SetRecordSetting.cgi on every
// APPLY once the page read the device; 1 when nothing was sent or the device
// took it.
int DVRRecordPage::Apply(SheetApply &sheet)
{
    // Without the page's window, or before the read has ended well, nothing is sent and APPLY
    // counts it as success.
    if (!WindowExists() || !Read())
        return 1;
    // The controls are read on the UI thread; the device's values stay with the page.
    const std::optional<CgiRequest> built = sheet.TakePage<CgiRequest>(*this, [this] {
        return BuildSetRecordSetting(PageValues(), DeviceSetting(), Context().commands.SessionId());
    });
    // An empty result sends nothing and returns 1.
    if (!built)
        return 1;
    const CgiRequest &request = *built;
    // Sent on every APPLY, even when every change flag is 0, because CHIPSSHARE and RECORDFIX are
    // always included.
    return Context().commands.Send(request) ? 1 : 0;
}

} // namespace vexlo
