/*
 * Shows the device's timer-record slots and sends them back at APPLY. OnInitDialog builds one row
 * per slot (a day list and start and end time editors), fills it from the sheet's baseline and
 * marks the slot touched on any user change; rows stay blank and disabled unless the device is
 * family A with firmware "1058" or later. Apply has Slots read the controls on the UI thread,
 * where only touched slots take the controls' values, writes the changes into the section copies
 * under the lock and sends the DVRREC bytes from a copy.
 */
#include "setup/pages/timer_record_page.h"

#include "net/sys_cfg.h"
#include "setup/pages/page_parts.h"
#include "setup/system_dialog.h"
#include "setup_core/page_section_send.h"

#include <QComboBox>
#include <QLabel>
#include <QTimeEdit>

namespace vexlo {

TimerRecordPage::TimerRecordPage(const PageContext &context) : SetupSheetPage("Timer Record", context)
{
}

bool TimerRecordPage::OnInitDialog()
{
    QWidget *w = Window();
    const float s = Context().uiScale;
    const DeviceSession &session = Context().session;
    // Working gates both what the rows show and whether Apply sends anything.
    m_bWorking = session.Family() == ModelFamily::A && FirmwareAtLeast(session.firmware, "1058");
    // The baseline slots, kept in m_Read so that untouched slots go back as read.
    const std::array<TimerSlot, kSlots> shown = TimerRecordValuesOf(PageBaseline(Context()));
    const auto label = [&](const QString &text, int l, int t, int wd, int h) {
        return AddLabel(w, text, l, t, wd, h, s);
    };
    label(QStringLiteral("DATE"), 30, 6, 50, 10);
    label(QStringLiteral("START"), 100, 6, 40, 10);
    label(QStringLiteral("END"), 165, 6, 40, 10);
    // The list index is the stored day value: 0 is OFF and 10 is DAILY.
    static constexpr const char *kDays[] = {"OFF", "SUN",     "MON",     "TUE",  "WED", "THU",
                                            "FRI", "SAT", "MON-FRI", "SAT-SUN", "DAILY"};
    const auto timeEdit = [&](const char *prefix, int k, int left, int top) {
        auto *t = new QTimeEdit(w);
        t->setObjectName(QString::fromUtf8(prefix) + QString::number(k + 1));
        t->setDisplayFormat(QStringLiteral("HH : mm"));
        t->setAlignment(Qt::AlignRight);
        PlaceDlu(t, left, top, 55, 13, s);
        return t;
    };
    for (int k = 0; k < kSlots; ++k) {
        // Rows start at 20 and are 15 units apart: slot 3 sits at 50.
        const int top = 20 + 15 * k;
        label(QString::number(k + 1) + QStringLiteral("."), 8, top + 2, 12, 10);
        auto *day = new QComboBox(w);
        day->setObjectName(QStringLiteral("Day") + QString::number(k + 1));
        for (const char *d : kDays)
            day->addItem(QString::fromUtf8(d));
        PlaceDlu(day, 22, top, 60, 13, s);
        m_pDay[k] = day;
        m_pStart[k] = timeEdit("Start", k, 90, top);
        label(QStringLiteral("--"), 148, top + 2, 10, 10);
        m_pEnd[k] = timeEdit("End", k, 160, top);
        m_Read[k] = shown[k];
        // Without the feature no signal is connected, so no slot can become touched.
        if (!m_bWorking) {
            day->setCurrentIndex(-1);
            for (QWidget *c : {static_cast<QWidget *>(day), static_cast<QWidget *>(m_pStart[k]),
                               static_cast<QWidget *>(m_pEnd[k])})
                c->setEnabled(false);
            continue;
        }
        // A stored day above 10 has no entry and shows blank.
        day->setCurrentIndex(m_Read[k].day <= 10 ? m_Read[k].day : -1);
        m_pStart[k]->setTime(QTime(m_Read[k].startHour, m_Read[k].startMinute));
        m_pEnd[k]->setTime(QTime(m_Read[k].endHour, m_Read[k].endMinute));
        // Connected after the setTime calls, so filling the editors does not mark the slot
        // touched.
        const auto touch = [this, k] { m_bTouched[k] = true; };
        QObject::connect(day, &QComboBox::activated, this, touch);
        QObject::connect(m_pStart[k], &QTimeEdit::timeChanged, this, touch);
        QObject::connect(m_pEnd[k], &QTimeEdit::timeChanged, this, touch);
    }
    return PropertyPage::OnInitDialog();
}

std::array<TimerSlot, TimerRecordPage::kSlots> TimerRecordPage::Slots() const
{
    std::array<TimerSlot, kSlots> out = m_Read;
    for (int k = 0; k < kSlots; ++k) {
        if (!m_bTouched[k])
            continue;
        // Index -1 keeps the read day, while the times are still taken.
        const int day = m_pDay[k]->currentIndex();
        if (day >= 0)
            out[k].day = static_cast<uint8_t>(day);
        const QTime start = m_pStart[k]->time(), end = m_pEnd[k]->time();
        out[k].startHour = static_cast<uint8_t>(start.hour());
        out[k].startMinute = static_cast<uint8_t>(start.minute());
        out[k].endHour = static_cast<uint8_t>(end.hour());
        out[k].endMinute = static_cast<uint8_t>(end.minute());
    }
    return out;
}

// The page's sender, run by APPLY (family A): DVRREC with its 132 bytes when a
// slot differs from the sheet's baseline; a failed send is not reported.
int TimerRecordPage::Apply(SheetApply &sheet)
{
    if (!WindowExists() || !Working())
        return 1;
    const auto taken = sheet.TakePage<std::array<TimerSlot, TimerRecordPage::kSlots>>(*this, [this] { return Slots(); });
    // Empty when the window is gone or the exchange stopped first.
    if (!taken)
        return 1;
    std::array<uint8_t, kSysCfgDVRRECBytes> bytes{};
    {
        // The lock covers the write and the byte copy only; the send below runs unlocked.
        std::lock_guard lock(Context().sectionsLock);
        if (!WriteTimerRecordChanges(*taken, sheet.Baseline(), Context().sections))
            return 1;
        bytes = Context().sections.m_SysCfgDVRREC;
    }
    SendSectionBytes(Context().commands, kSysCfgDVRREC, bytes);
    return 1;
}

} // namespace vexlo
