/*
 * Builds the Alarm page's controls, fills them from the baseline's ALARM values and the local
 * settings, and sends the edited values back as the ALARM section. The trigger and delivery method
 * share one byte (0 off, 1 email, 2 FTP, 3 both), and each input's channel is one bit of the
 * source byte. The handlers change those bytes, and ShowMethod or ShowSources redraw the controls
 * from them. Apply writes the changes into the shared sections under sectionsLock and sends a copy
 * of the bytes.
 */
#include "setup/pages/alarm_page.h"

#include "core/text_table.h"
#include "net/sys_cfg.h"
#include "setup/pages/page_parts.h"
#include "setup/system_dialog.h"
#include "setup_core/page_section_send.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

namespace vexlo {
namespace {

constexpr int kTextChangeSysCfgFailed = 4012; // "Change System Config is failed"

} // namespace

AlarmPropertyPage::AlarmPropertyPage(const PageContext &context) : SetupSheetPage("Alarm", context)
{
    // Auto switch comes from the local settings; ReturnLocalSettings writes it back together with
    // the record choice.
    m_byAutoSwitch = context.settings.m_byAlarmAutoSwitch;
}

void AlarmPropertyPage::TakeLocalSettings()
{
    m_byAlarmRecord = Context().settings.m_byAlarmTriggerRecord;
}

void AlarmPropertyPage::ReturnLocalSettings()
{
    Context().settings.m_byAlarmTriggerRecord = m_byAlarmRecord;
    Context().settings.m_byAlarmAutoSwitch = m_byAutoSwitch;
}

// The email box toggles email in the method byte: 2 becomes 3 and 3 becomes 2, while 0 and 1 give
// 1, so email stays on when it is the only method; values above 3 pass unchanged.
uint8_t AlarmPropertyPage::MethodAfterEmail(uint8_t method)
{
    static constexpr uint8_t kNext[4] = {1, 1, 3, 2};
    return method < 4 ? kNext[method] : method;
}

// The FTP box toggles FTP the same way: 1 becomes 3 and 3 becomes 1, while 0 and 2 give 2, which
// keeps FTP on when it is the only method.
uint8_t AlarmPropertyPage::MethodAfterFtp(uint8_t method)
{
    static constexpr uint8_t kNext[4] = {2, 3, 2, 1};
    return method < 4 ? kNext[method] : method;
}

bool AlarmPropertyPage::OnInitDialog()
{
    QWidget *w = Window();
    const float s = Context().uiScale;
    const ModelFamily family = Context().session.Family();
    const AlarmPageValues shown = AlarmValuesOf(PageBaseline(Context()));
    const auto label = [&](const char *text, int l, int t, int wd, int h) {
        return AddLabel(w, QString::fromUtf8(text), l, t, wd, h, s);
    };
    const auto radio = [&](const char *text, const char *name, int l, int t, int wd, int h) {
        auto *r = new QRadioButton(QString::fromUtf8(text), w);
        r->setObjectName(QString::fromUtf8(name));
        // All radio buttons share one parent, so Qt's auto-exclusivity would tie unrelated groups
        // together; each pair or grid is instead kept exclusive by hand in the handlers and in
        // ShowMethod and ShowSources.
        r->setAutoExclusive(false);
        PlaceDlu(r, l, t, wd, h, s);
        return r;
    };
    const auto check = [&](const char *text, const char *name, int l, int t, int wd, int h) {
        auto *c = new QCheckBox(QString::fromUtf8(text), w);
        c->setObjectName(QString::fromUtf8(name));
        PlaceDlu(c, l, t, wd, h, s);
        return c;
    };

    label("Alarm Trigger : ", 7, 7, 55, 11);
    m_pEnable = radio("Enable", "Enable", 80, 7, 44, 9);
    m_pDisable = radio("Disable", "Disable", 127, 7, 48, 9);
    label("Alarm Method : ", 7, 25, 66, 11);
    m_pEmail = check("Email", "Email", 80, 25, 32, 11);
    m_pFtp = check("FTP", "FTP", 127, 25, 52, 11);
    label("Post Numbers : ", 7, 43, 56, 11);
    m_pPost = new QComboBox(w);
    m_pPost->setObjectName(QStringLiteral("PostNumbers"));
    // Ten entries for 1 to 10 pictures; the index 0 to 9 is what DoDataExchange stores.
    for (int i = 1; i <= 10; ++i)
        m_pPost->addItem(QString::number(i));
    PlaceDlu(m_pPost, 80, 43, 60, 13, s);
    label("Pics", 148, 43, 16, 11);
    label("Alarm Duration : ", 7, 61, 56, 11);
    m_pDuration = new QComboBox(w);
    m_pDuration->setObjectName(QStringLiteral("AlarmDuration"));
    PlaceDlu(m_pDuration, 80, 61, 47, 13, s);
    m_pAutoSwitch = check("Auto switch to alarm video", "AutoSwitch", 7, 81, 134, 10);
    auto *group = new QGroupBox(QStringLiteral("Alarm Video Source Definition"), w);
    group->setObjectName(QStringLiteral("SourceGroup"));
    PlaceDlu(group, 7, 75, 178, 36, s);
    QLabel *rowLabels[2] = {label("CH1 Source :", 13, 86, 46, 10), label("CH2 Source :", 13, 98, 46, 10)};
    static constexpr const char *kInputs[4] = {"1", "2", "3", "4 (Alarm)"};
    // Input columns sit at 67, 90, 113 and 136 units, the last one wider for its longer label; row
    // 0 is CH1 at top 86 and row 1 is CH2 at 98.
    static constexpr int kLefts[4] = {67, 90, 113, 136}, kWidths[4] = {20, 20, 20, 44};
    for (int row = 0; row < 2; ++row)
        for (int k = 0; k < 4; ++k) {
            const std::string name = "CH" + std::to_string(row + 1) + "Input" + std::to_string(k + 1);
            m_apSource[row][k] = radio(kInputs[k], name.c_str(), kLefts[k], row ? 98 : 86, kWidths[k], 10);
        }
    auto *refresh = new QPushButton(QStringLiteral("Alarm\nRefresh"), w);
    refresh->setObjectName(QStringLiteral("AlarmRefresh"));
    PlaceDlu(refresh, 186, 96, 43, 25, s);
    QLabel *recordLabel = label("Alarm Record :", 7, 111, 55, 11);
    m_pRecordOn = radio("ON", "RecordOn", 80, 111, 22, 12);
    m_pRecordOff = radio("OFF", "RecordOff", 117, 111, 30, 12);

    // Values from the section.
    const bool a = family == ModelFamily::A;
    // Family A offers four durations and the others six, so m_iAlarmDuration indexes a different
    // list depending on the family.
    if (a)
        for (const char *t : {"5      SEC", "10     SEC", "20     SEC", "40     SEC"})
            m_pDuration->addItem(QString::fromUtf8(t));
    else
        for (const char *t : {"3      SEC", "15     SEC", "30     SEC", "1      MIN", "30     MIN", "AUTO"})
            m_pDuration->addItem(QString::fromUtf8(t));
    m_iAlarmDuration = shown.durationIndex;
    m_iPostNumber = shown.picturesIndex;
    m_byAlarmMethod = shown.trigger;
    // The resolution has no control: the device's own value stays.
    m_byImageResolution = shown.resolution;
    m_byVideoSource = shown.sourceBits;
    ShowMethod();
    m_pRecordOn->setChecked(m_byAlarmRecord != 0);
    m_pRecordOff->setChecked(m_byAlarmRecord == 0);
    // The record row appears only for families B and D, and the source grid only for B.
    const bool recordShown = family == ModelFamily::B || family == ModelFamily::D;
    for (QWidget *c : {static_cast<QWidget *>(recordLabel), static_cast<QWidget *>(m_pRecordOn),
                       static_cast<QWidget *>(m_pRecordOff)})
        c->setVisible(recordShown);
    const bool sourcesShown = family == ModelFamily::B;
    group->setVisible(sourcesShown);
    for (int row = 0; row < 2; ++row) {
        rowLabels[row]->setVisible(sourcesShown);
        for (QRadioButton *r : m_apSource[row])
            r->setVisible(sourcesShown);
    }
    if (sourcesShown)
        ShowSources();
    // Auto switch is offered only on a multi-channel family A session; elsewhere the box stays
    // hidden and m_byAutoSwitch keeps its settings value.
    if (a && Context().session.multiChannel) {
        m_pAutoSwitch->setChecked(m_byAutoSwitch != 0);
    } else {
        m_pAutoSwitch->setVisible(false);
    }

    // Handlers.
    QObject::connect(m_pEnable, &QRadioButton::clicked, this, [this] {
        m_byAlarmMethod = 1;
        ShowMethod();
    });
    QObject::connect(m_pDisable, &QRadioButton::clicked, this, [this] {
        m_byAlarmMethod = 0;
        ShowMethod();
    });
    QObject::connect(m_pEmail, &QCheckBox::clicked, this, [this] {
        m_byAlarmMethod = MethodAfterEmail(m_byAlarmMethod);
        ShowMethod();
    });
    QObject::connect(m_pFtp, &QCheckBox::clicked, this, [this] {
        m_byAlarmMethod = MethodAfterFtp(m_byAlarmMethod);
        ShowMethod();
    });
    QObject::connect(m_pRecordOn, &QRadioButton::clicked, this, [this] {
        m_byAlarmRecord = 1;
        m_pRecordOn->setChecked(true);
        m_pRecordOff->setChecked(false);
    });
    QObject::connect(m_pRecordOff, &QRadioButton::clicked, this, [this] {
        m_byAlarmRecord = 0;
        m_pRecordOn->setChecked(false);
        m_pRecordOff->setChecked(true);
    });
    QObject::connect(m_pAutoSwitch, &QCheckBox::clicked, this, [this] {
        // The byte is toggled and the box is redrawn from it, so after a click the box matches
        // m_byAutoSwitch.
        m_byAutoSwitch = m_byAutoSwitch ? 0 : 1;
        m_pAutoSwitch->setChecked(m_byAutoSwitch != 0);
    });
    for (int row = 0; row < 2; ++row)
        for (int k = 0; k < 4; ++k)
            QObject::connect(m_apSource[row][k], &QRadioButton::clicked, this, [this, row, k] {
                // A CH2 click sets input k's bit and a CH1 click clears it; for example, CH2 input
                // 3 on byte 0 gives 4, and ShowSources then moves that input's mark from CH1 to
                // CH2.
                const auto bit = static_cast<uint8_t>(1u << k);
                m_byVideoSource = static_cast<uint8_t>(row ? (m_byVideoSource | bit) : (m_byVideoSource & ~bit));
                ShowSources();
            });
    // "Alarm Refresh" clears the live view's alarm indication; nothing shows when there was none.
    QObject::connect(refresh, &QPushButton::clicked, this, [this] {
        if (Context().resetAlarmState)
            Context().resetAlarmState();
    });
    return PropertyPage::OnInitDialog();
}

void AlarmPropertyPage::DoDataExchange(Ddx &dx)
{
    // Only the two combos go through data exchange; every other value is kept in members by the
    // click handlers.
    dx.ComboIndex(m_pDuration, m_iAlarmDuration);
    dx.ComboIndex(m_pPost, m_iPostNumber);
}

void AlarmPropertyPage::ShowMethod()
{
    const bool on = m_byAlarmMethod != 0;
    m_pEnable->setChecked(on);
    m_pDisable->setChecked(!on);
    m_pEmail->setChecked(m_byAlarmMethod == 1 || m_byAlarmMethod == 3);
    m_pFtp->setChecked(m_byAlarmMethod == 2 || m_byAlarmMethod == 3);
    // Email and FTP can only be changed while the trigger is enabled; Disable sets the byte to 0,
    // which disables both boxes.
    m_pEmail->setEnabled(on);
    m_pFtp->setEnabled(on);
}

void AlarmPropertyPage::ShowSources()
{
    for (int k = 0; k < 4; ++k) {
        // A set bit puts input k on CH2 and a clear one puts it on CH1, so each input is checked
        // in exactly one row.
        const bool ch2 = (m_byVideoSource >> k) & 1u;
        m_apSource[0][k]->setChecked(!ch2);
        m_apSource[1][k]->setChecked(ch2);
    }
}

// The page's sender, run by APPLY: the changed values go into ALARM, which is
// sent when anything changed; nothing when the page's window does not exist.
int AlarmPropertyPage::Apply(SheetApply &sheet)
{
    // Every path returns 0; nothing is sent when the window is gone or TakePage refuses the page.
    if (!WindowExists() || !sheet.TakePage(*this))
        return 0;
    AlarmPageValues values;
    values.trigger = m_byAlarmMethod;
    values.resolution = m_byImageResolution;
    values.picturesIndex = static_cast<uint8_t>(m_iPostNumber & 0xFF);
    values.sourceBits = m_byVideoSource;
    values.durationIndex = m_iAlarmDuration;
    std::array<uint8_t, kSysCfgALARMBytes> bytes{};
    {
        // The shared sections are changed and copied under sectionsLock; a false result from
        // WriteAlarmChanges leaves nothing to send.
        std::lock_guard lock(Context().sectionsLock);
        if (!WriteAlarmChanges(values, sheet.Baseline(), Context().sections, Context().session.Family()))
            return 0;
        bytes = Context().sections.m_SysCfgALARM;
    }
    // Sent from the copy after the lock is released; a failed send shows the change-failed text,
    // and the result stays 0.
    if (!SendSectionBytes(Context().commands, kSysCfgALARM, bytes))
        Context().notifier.ShowMessage(std::string(LoadText(kTextChangeSysCfgFailed)));
    return 0;
}

} // namespace vexlo
