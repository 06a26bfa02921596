#include "setup/pages/date_page.h"

#include "net/cgi_command.h"
#include "net/cgi_reply.h"
#include "net/sys_cfg.h"
#include "setup/pages/page_parts.h"
#include "setup/system_dialog.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QLocale>
#include <QRadioButton>
#include <QTimeEdit>

namespace vexlo {

DVRDatePage::DVRDatePage(const PageContext &context) : SetupSheetPage("Date", context)
{
}

namespace {

// The device's date, read with /GetDvrDate.cgi. Without the date in it the
// reply is a failed read: the page would show, and APPLY send, a date the
// device never had. Exchange worker.
std::optional<DvrDateValues> ReadDvrDate(CommandExchange &commands)
{
    const auto reply = ReadKeyValueCommand(commands, kCgiGetDvrDate);
    DvrDateValues values;
    if (!reply || !ReadDvrDateReply(*reply, values))
        return std::nullopt;
    return values;
}

} // namespace

bool DVRDatePage::OnInitDialog()
{
    QWidget *w = Window();
    const float s = Context().uiScale;
    const auto label = [&](const char *text, int l, int t, int wd, int h) {
        return AddLabel(w, QString::fromUtf8(text), l, t, wd, h, s);
    };
    const auto combo = [&](const char *name, std::initializer_list<const char *> items, int l, int t, int wd) {
        auto *c = new QComboBox(w);
        c->setObjectName(QString::fromUtf8(name));
        for (const char *i : items)
            c->addItem(QString::fromUtf8(i));
        PlaceDlu(c, l, t, wd, 13, s);
        return c;
    };
    const auto timeEdit = [&](const char *name, const char *format, int l, int t, int wd, int h) {
        auto *e = new QTimeEdit(w);
        e->setObjectName(QString::fromUtf8(name));
        e->setDisplayFormat(QString::fromUtf8(format));
        PlaceDlu(e, l, t, wd, h, s);
        return e;
    };
    label("DATE", 10, 13, 25, 11);
    m_pDate = new QDateEdit(w);
    m_pDate->setObjectName(QStringLiteral("Date"));
    m_pDate->setLocale(QLocale::c());
    m_pDate->setCalendarPopup(true);
    PlaceDlu(m_pDate, 45, 9, 80, 15, s);
    m_pTime = timeEdit("Time", "HH : mm : ss", 136, 9, 79, 15);
    label("FORMAT", 10, 31, 32, 11);
    m_pFormat = combo("Format", {"Y-M-D", "M-D-Y", "D-M-Y"}, 45, 29, 63);
    auto *group = new QGroupBox(QStringLiteral("DAYLIGHT SAVING"), w);
    PlaceDlu(group, 9, 47, 214, 79, s);
    m_pOn = new QRadioButton(QStringLiteral("ON"), w);
    m_pOn->setObjectName(QStringLiteral("DstOn"));
    m_pOn->setAutoExclusive(false);
    PlaceDlu(m_pOn, 75, 59, 32, 13, s);
    m_pOff = new QRadioButton(QStringLiteral("OFF"), w);
    m_pOff->setObjectName(QStringLiteral("DstOff"));
    m_pOff->setAutoExclusive(false);
    PlaceDlu(m_pOff, 121, 59, 32, 13, s);
    static constexpr std::initializer_list<const char *> kWeeks = {"1ST", "2ND", "3RD", "4TH", "LAST"};
    static constexpr std::initializer_list<const char *> kDays = {"SUN", "MON", "TUE", "WED", "THU", "FRI", "SAT"};
    static constexpr std::initializer_list<const char *> kMonths = {"JAN", "FEB", "MAR", "APR", "MAY", "JUE",
                                                                     "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
    label("START :", 18, 76, 27, 8);
    m_pStartWeek = combo("StartWeek", kWeeks, 54, 73, 38);
    m_pStartDay = combo("StartDay", kDays, 96, 73, 33);
    m_pStartMonth = combo("StartMonth", kMonths, 134, 73, 33);
    m_pStartTime = timeEdit("StartTime", "HH : mm", 172, 73, 45, 12);
    label("END :", 18, 94, 20, 8);
    m_pEndWeek = combo("EndWeek", kWeeks, 54, 91, 38);
    m_pEndDay = combo("EndDay", kDays, 96, 91, 33);
    m_pEndMonth = combo("EndMonth", kMonths, 134, 91, 33);
    m_pEndTime = timeEdit("EndTime", "HH : mm", 172, 91, 45, 12);
    label("ADJUST :", 18, 112, 31, 8);
    m_pAdjust = timeEdit("Adjust", "HH : mm", 54, 110, 55, 12);

    // Until the device's values have come, and for good when they do not:
    // every control disabled, no choice in the combos.
    for (QWidget *c : Controls())
        c->setEnabled(false);
    for (QComboBox *c : {m_pFormat, m_pStartWeek, m_pStartDay, m_pStartMonth, m_pEndWeek, m_pEndDay, m_pEndMonth})
        c->setCurrentIndex(-1);
    const DeviceSession &session = Context().session;
    if (session.Family() == ModelFamily::A && FirmwareAtLeast(session.firmware, "1058")) {
        // The device may be slow or silent: the read runs on the sheet's
        // exchange, and the page fills in when it has ended.
        CommandExchange &commands = Context().commands;
        RunSheetExchange("DvrDateRead", [this, &commands](std::stop_token, const auto &) -> SheetExchange::Finish {
            std::optional<DvrDateValues> read = ReadDvrDate(commands);
            return [this, read] { OnDateRead(read); };
        });
    }
    return PropertyPage::OnInitDialog();
}

std::array<QWidget *, 14> DVRDatePage::Controls() const
{
    return {m_pDate,      m_pTime,      m_pFormat,     m_pOn,    m_pOff,     m_pStartWeek, m_pStartDay,
            m_pStartMonth, m_pStartTime, m_pEndWeek, m_pEndDay, m_pEndMonth, m_pEndTime,   m_pAdjust};
}

void DVRDatePage::OnDateRead(const std::optional<DvrDateValues> &read)
{
    if (!read)
        return; // the page stays disabled and APPLY sends nothing of it
    m_DeviceDate = *read;
    m_bRead = true;
    for (QWidget *c : Controls())
        c->setEnabled(true);
    const DvrDateValues &d = m_DeviceDate;
    m_iFormat = d.format;
    m_byDaylightSaving = d.daylightSaving;
    m_pDate->setDisplayFormat(QString::fromUtf8(DvrDateDisplayFormat(m_iFormat)));
    m_pOn->setChecked(m_byDaylightSaving != 0);
    m_pOff->setChecked(m_byDaylightSaving == 0);
    m_pDate->setDate(QDate(d.year, d.month, d.day));
    m_pTime->setTime(QTime(d.hour, d.minute, d.second));
    m_pStartTime->setTime(QTime(d.startHour, d.startMinute));
    m_pEndTime->setTime(QTime(d.endHour, d.endMinute));
    m_pAdjust->setTime(QTime(d.adjustHour, d.adjustMinute));
    m_iStartWeekIndex = d.startWeekIndex;
    m_iEndWeekIndex = d.endWeekIndex;
    m_iEndDayOfWeek = d.endDayOfWeek;
    m_iEndMonth = d.endMonth;
    m_iStartDayOfWeek = d.startDayOfWeek;
    m_iStartMonth = d.startMonth;

    const auto daylight = [this](uint8_t on) {
        m_byDaylightSaving = on;
        m_pOn->setChecked(on != 0);
        m_pOff->setChecked(on == 0);
    };
    QObject::connect(m_pOn, &QRadioButton::clicked, this, [daylight] { daylight(1); });
    QObject::connect(m_pOff, &QRadioButton::clicked, this, [daylight] { daylight(0); });
    // The format's own index only: the data exchange sets this combo before the
    // others, so taking every control's value here would lose the rule read.
    QObject::connect(m_pFormat, &QComboBox::currentIndexChanged, this, [this](int index) {
        m_pDate->setDisplayFormat(QString::fromUtf8(DvrDateDisplayFormat(index)));
    });
    UpdateData(false);
}

void DVRDatePage::DoDataExchange(Ddx &dx)
{
    // A value the combos do not have loads as no choice.
    const auto index = [&](QComboBox *c, int32_t &value) { ComboChoice(dx, c, value); };
    index(m_pFormat, m_iFormat);
    index(m_pEndWeek, m_iEndWeekIndex);
    index(m_pStartWeek, m_iStartWeekIndex);
    index(m_pEndDay, m_iEndDayOfWeek);
    index(m_pEndMonth, m_iEndMonth);
    index(m_pStartDay, m_iStartDayOfWeek);
    index(m_pStartMonth, m_iStartMonth);
}

DvrDatePageValues DVRDatePage::PageValues()
{
    UpdateData(true);
    DvrDatePageValues v;
    const QDate date = m_pDate->date();
    const QTime time = m_pTime->time();
    v.year = static_cast<uint16_t>(date.year());
    v.month = static_cast<uint16_t>(date.month());
    v.day = static_cast<uint16_t>(date.day());
    v.dayOfWeek = static_cast<uint8_t>(date.dayOfWeek() % 7);
    v.hour = static_cast<uint16_t>(time.hour());
    v.minute = static_cast<uint16_t>(time.minute());
    v.second = static_cast<uint16_t>(time.second());
    v.format = m_iFormat;
    v.daylightSaving = m_byDaylightSaving;
    v.startWeekIndex = m_iStartWeekIndex;
    v.startDayOfWeek = m_iStartDayOfWeek;
    v.startMonth = m_iStartMonth;
    v.endWeekIndex = m_iEndWeekIndex;
    v.endDayOfWeek = m_iEndDayOfWeek;
    v.endMonth = m_iEndMonth;
    const auto hm = [](QTimeEdit *e, uint8_t &h, uint8_t &m) {
        h = static_cast<uint8_t>(e->time().hour());
        m = static_cast<uint8_t>(e->time().minute());
    };
    hm(m_pStartTime, v.startHour, v.startMinute);
    hm(m_pEndTime, v.endHour, v.endMinute);
    hm(m_pAdjust, v.adjustHour, v.adjustMinute);
    return v;
}

// The page's sender, run by APPLY (family A): /SetDvrDate.cgi with all 25 keys
// when anything changed; 1 when nothing was sent or the device took it.
int DVRDatePage::Apply(SheetApply &sheet)
{
    if (!WindowExists() || !Read())
        return 1;
    // The pickers are read on the UI thread; the device's values stay with the page.
    const std::optional<CgiRequest> built = sheet.TakePage<CgiRequest>(*this, [this] {
        return BuildSetDvrDate(PageValues(), DeviceDate(), Context().commands.SessionId());
    });
    if (!built)
        return 1;
    const CgiRequest &request = *built;
    if (!request.IsValid())
        return 1;
    return Context().commands.Send(request) ? 1 : 0;
}

} // namespace vexlo
