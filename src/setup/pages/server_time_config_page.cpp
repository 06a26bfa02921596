/*
 * Shows and sends the clock settings, in one of two modes. SNTP mode uses a time zone and either a
 * given or an automatic server; user mode uses a date picker and a time picker. OnInitDialog
 * builds the controls, fills the zone combo from SntpZoneTable and loads the mode, server, zone
 * and server choice from the sheet's baseline. Radio clicks change m_byMode or m_byAutomatic and
 * redraw through ShowGroups or SetAutomatic. Sync Time builds a sync-time CGI request from the
 * page's values, sends it on the sheet exchange and then hands the values to m_SendSntpConfig.
 * Apply instead writes the changed values into the SNTP section and sends that section.
 */
#include "setup/pages/server_time_config_page.h"

#include "core/text_table.h"
#include "net/cgi_command.h"
#include "setup/system_dialog.h"
#include "setup_core/page_section_send.h"
#include "ui/client_font.h"
#include "ui/qt_text.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDate>
#include <QDateEdit>
#include <QDateTime>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QTimeEdit>

#include <algorithm>

namespace vexlo {
namespace {

// Both the server text exchange and IsTimeServerText take this as the longest server name.
constexpr int kTimeServerChars = 27;
constexpr const char *kBadServerText = "The time server name may hold only letters, digits, \".\" and \"-\"";
constexpr const char *kNoZoneText = "Please select a time zone";

} // namespace

// Accepts only ASCII letters, digits, dots and hyphens, up to 27 characters, and empty text passes
// too. For example, "a.b-c" passes, and "a b" fails on the space.
bool IsTimeServerText(std::string_view text)
{
    return text.size() <= static_cast<size_t>(kTimeServerChars) && std::all_of(text.begin(), text.end(), [](char c) {
               return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '-';
           });
}

CSNTPPage::CSNTPPage(const PageContext &context) : SetupSheetPage("Server Time Config", context)
{
}

bool CSNTPPage::OnInitDialog()
{
    QWidget *w = Window();
    const float s = Context().uiScale;
    // px multiplies a coordinate by uiScale and truncates it; 100 at scale 1.5 gives 150.
    const auto px = [s](int v) { return static_cast<int>(static_cast<float>(v) * s); };
    // The date and time pickers and their labels, which the page makes itself,
    // keep their place in pixels: the left and top follow the UI scale, the
    // sizes do not.
    const auto place = [&](QWidget *c, int l, int t, int r, int b) { c->setGeometry(l, t, r - l, b - t); };

    m_pSntpMode = new QRadioButton(QStringLiteral("Correct time from SNTP server"), w);
    m_pUserMode = new QRadioButton(QStringLiteral("Correct time by user"), w);
    PlaceDlu(m_pSntpMode, 6, 5, 143, 11, s);
    PlaceDlu(m_pUserMode, 6, 17, 143, 11, s);
    m_pSync = new QPushButton(QStringLiteral("Sync Time"), w);
    PlaceDlu(m_pSync, 160, 6, 51, 14, s);
    auto *group = new QGroupBox(QStringLiteral("Setting"), w);
    PlaceDlu(group, 6, 34, 273, 80, s);
    // The group box is a sibling of the controls drawn over its frame, not their parent, so it is
    // lowered beneath them.
    group->lower();

    auto *gmt = new QLabel(QStringLiteral("GMT:"), w);
    PlaceDlu(gmt, 11, 57, 31, 11, s);
    m_pZone = new QComboBox(w); // no typed text: a zone is always one of the table's
    for (int i = 0; i < kSntpZoneCount; ++i)
        m_pZone->addItem(ToQString(LoadText(static_cast<int>(SntpZoneTable[static_cast<size_t>(i)].stringId))));
    PlaceDlu(m_pZone, 45, 56, 231, 14, s);
    auto *serverLabel = new QLabel(QStringLiteral("SNTP Server:"), w);
    PlaceDlu(serverLabel, 17, 80, 51, 11, s);
    m_pGiven = new QRadioButton(w);
    PlaceDlu(m_pGiven, 69, 80, 11, 11, s);
    m_pServer = new QLineEdit(w);
    m_pServer->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[A-Za-z0-9.-]*")), m_pServer));
    PlaceDlu(m_pServer, 80, 79, 86, 14, s);
    m_pAutomatic = new QRadioButton(QStringLiteral("  Automatic"), w);
    PlaceDlu(m_pAutomatic, 171, 80, 57, 11, s);
    // m_SntpGroup lists what ShowGroups shows only in SNTP mode; the date and time controls show
    // only in user mode.
    m_SntpGroup = {gmt, m_pZone, serverLabel, m_pGiven, m_pServer, m_pAutomatic};
    // All four radios share the parent `w`. With automatic exclusivity Qt would treat them as one
    // group, so they are made non-exclusive and ShowGroups and SetAutomatic set the checks.
    for (QRadioButton *r : {m_pSntpMode, m_pUserMode, m_pGiven, m_pAutomatic})
        r->setAutoExclusive(false);

    m_pDate = new QDateEdit(w);
    m_pDate->setDisplayFormat(QStringLiteral("yyyy / MM / dd"));
    // Here `place` takes right and bottom edges. At scale 1.5 the date picker spans 150,150 to
    // 270,170, with a width of 120 and a height of 20 at every scale.
    place(m_pDate, px(100), px(100), px(100) + 120, px(100) + 20);
    m_pTime = new QTimeEdit(w);
    m_pTime->setDisplayFormat(QStringLiteral("HH : mm : ss"));
    place(m_pTime, px(100), px(100) + 40, px(100) + 120, px(100) + 60);
    m_pDateLabel = new QLabel(QStringLiteral("Date"), w);
    place(m_pDateLabel, px(40), px(100), px(40) + 50, px(100) + 20);
    m_pTimeLabel = new QLabel(QStringLiteral("Time"), w);
    place(m_pTimeLabel, px(40), px(100) + 40, px(40) + 50, px(100) + 60);
    // Both pickers start at the client's current local time; the baseline does not change them.
    const QDateTime now = QDateTime::currentDateTime();
    m_pDate->setDate(now.date());
    m_pTime->setTime(now.time());

    connect(m_pSntpMode, &QRadioButton::clicked, this, [this] { OnClickSntpMode(); });
    connect(m_pUserMode, &QRadioButton::clicked, this, [this] { OnClickUserMode(); });
    connect(m_pGiven, &QRadioButton::clicked, this, [this] { OnClickGivenServer(); });
    connect(m_pAutomatic, &QRadioButton::clicked, this, [this] { OnClickAutomaticServer(); });
    connect(m_pSync, &QPushButton::clicked, this, [this] { OnSyncTime(); });

    const SntpPageValues shown = SntpValuesOf(PageBaseline(Context()));
    m_byMode = shown.timeSource;
    m_strServer = shown.timeServer;
    // A zone index that the table lacks shows no selection (-1) instead of a wrong zone.
    m_iZoneIndex = SntpZoneAt(shown.zoneIndex) ? shown.zoneIndex : -1;
    ShowGroups();
    // Drawing the server choice also enables the server edit only for the given-server choice.
    SetAutomatic(shown.autoTimeServer);
    return SetupSheetPage::OnInitDialog();
}

void CSNTPPage::DoDataExchange(Ddx &dx)
{
    dx.Text(m_pServer, m_strServer, kTimeServerChars);
    dx.ComboIndex(m_pZone, m_iZoneIndex);
}

void CSNTPPage::ShowGroups()
{
    // Any nonzero mode counts as SNTP; zero is user mode.
    const bool sntp = m_byMode != 0;
    m_pSntpMode->setChecked(sntp);
    m_pUserMode->setChecked(!sntp);
    for (QWidget *c : m_SntpGroup)
        c->setVisible(sntp);
    for (QWidget *c : {static_cast<QWidget *>(m_pDate), static_cast<QWidget *>(m_pTime),
                       static_cast<QWidget *>(m_pDateLabel), static_cast<QWidget *>(m_pTimeLabel)})
        c->setVisible(!sntp);
}

void CSNTPPage::SetAutomatic(uint8_t automatic)
{
    m_byAutomatic = automatic;
    m_pAutomatic->setChecked(automatic != 0);
    m_pGiven->setChecked(automatic == 0);
    // Typing into the server edit is possible only while the given-server radio is chosen.
    m_pServer->setEnabled(automatic == 0);
}

void CSNTPPage::OnClickSntpMode()
{
    m_byMode = 1;
    ShowGroups();
}

void CSNTPPage::OnClickUserMode()
{
    m_byMode = 0;
    ShowGroups();
}

void CSNTPPage::OnClickGivenServer()
{
    SetAutomatic(0);
}

void CSNTPPage::OnClickAutomaticServer()
{
    SetAutomatic(1);
}

SntpPageValues CSNTPPage::PageValues()
{
    // The controls are pulled into the fields first, so the values include edits not yet
    // exchanged.
    UpdateData(true);
    return SntpPageValues{m_byMode, m_iZoneIndex, m_byAutomatic, m_strServer};
}

void CSNTPPage::OnSyncTime()
{
    CgiRequest request = SessionCgiRequest(kCgiSyncTime, Context().commands.SessionId());
    SntpPageValues values = PageValues();
    // The server text goes into the request as it stands.
    const bool valid = m_byMode == 0 || m_byAutomatic || IsTimeServerText(m_strServer);
    const SntpZone *zone = SntpZoneAt(m_iZoneIndex);
    int zoneIndex = m_iZoneIndex;
    // In SNTP mode with no zone chosen, the baseline's zone is used. For example, combo -1 with
    // stored index 5 sends NationID 5 when the table has entry 5.
    if (m_byMode != 0 && !zone) {
        // No zone of the table chosen: the stored one, when it is one.
        zoneIndex = SntpValuesOf(PageBaseline(Context())).zoneIndex;
        zone = SntpZoneAt(zoneIndex);
    }
    // The server check comes before the zone check, so a bad name combined with no zone reports
    // only the name.
    if (!valid) {
        Context().notifier.ShowMessage(kBadServerText);
        return;
    }
    if (m_byMode != 0 && !zone) {
        Context().notifier.ShowMessage(kNoZoneText);
        return;
    }
    // Mode goes first. User mode then adds the six date and time fields; SNTP mode adds the server
    // choice, the zone index and the zone's hour and minute offset.
    request.AddParam("Mode", std::to_string(m_byMode));
    if (m_byMode == 0) {
        const QDate d = m_pDate->date();
        const QTime t = m_pTime->time();
        for (const auto &[key, value] : {std::pair{"Year", d.year()}, {"Month", d.month()}, {"Day", d.day()},
                                         {"Hour", t.hour()}, {"Minute", t.minute()}, {"Second", t.second()}})
            request.AddParam(key, std::to_string(value));
    } else {
        request.AddParam("ServerMode", std::to_string(m_byAutomatic));
        if (m_byAutomatic == 0)
            request.AddParam("Server", m_strServer);
        else
            m_strServer.clear();
        request.AddParam("NationID", std::to_string(zoneIndex));
        request.AddParam("Hour", std::to_string(zone->hours));
        request.AddParam("Minute", std::to_string(zone->minutes));
    }
    // The request on the sheet's exchange; its failure text, then the
    // hand-off (also when the request failed) follow on the UI thread.
    values = SntpPageValues{m_byMode, m_iZoneIndex, m_byAutomatic, m_strServer};
    CommandExchange &commands = Context().commands;
    // The request and the values are captured by copy for the exchange, and the command exchange
    // by reference.
    RunSheetExchange("SyncTime", [this, &commands, request, values](std::stop_token, const auto &) {
        // A Send result of 0 counts as failure.
        const bool sent = commands.Send(request) != 0;
        return SheetExchange::Finish([this, sent, values] {
            if (!sent)
                Context().notifier.ShowMessage(std::string(LoadText(4064)));
            if (m_SendSntpConfig)
                m_SendSntpConfig(values);
        });
    });
}

// Writes the changed time settings into SNTP and sends it.
int CSNTPPage::Apply(SheetApply &sheet)
{
    // TakePage gives the values, calling PageValues when it needs them. With no values, Apply
    // returns 0 without writing anything.
    const std::optional<SntpPageValues> taken = sheet.TakePage<SntpPageValues>(*this, [this] { return PageValues(); });
    if (!taken)
        return 0;
    const SntpPageValues &values = *taken;
    bool send = false;
    {
        // Only the section write is done under sectionsLock; the send that follows runs without
        // holding it.
        std::lock_guard lock(Context().sectionsLock);
        send = WriteSntpChanges(values, sheet.Baseline(), Context().sections);
    }
    // When no change was written, nothing is sent and Apply still returns 1.
    if (!send)
        return 1;
    // A failed section send shows its message and returns 0. A successful send and a case with
    // nothing to send both return 1.
    if (!SendPageSection(Context(), kSysCfgSNTP, Context().sections.m_SysCfgSNTP)) {
        ShowSectionSendFailed(Context());
        return 0;
    }
    return 1;
}

} // namespace vexlo
