/*
 * Builds the R.E.T.R. page's controls in dialog units and keeps their state in plain member
 * fields. OnInitDialog creates the visible controls (the remote-record pair, the day combo, the
 * hour and minute edits and the gateway address) and also hidden, disabled quality, resolution,
 * ON/OFF and interval controls whose clicks still write their fields. A radio click writes a byte
 * field and redraws a pair through ShowPair, which chooses the field to compare by which button it
 * gets first. Typed hours and minutes go through OnTimeEdited. DoDataExchange moves the combo
 * indices and times between controls and fields, and reads the gateway only when saving.
 */
#include "setup/pages/retr_page.h"

#include "setup/ip_address_edit.h"
#include "setup/pages/page_parts.h"
#include "setup_core/unlisted_page_rules.h"

#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QRegularExpressionValidator>

namespace vexlo {

CAlarmTriggerPage::CAlarmTriggerPage(const PageContext &context) : SetupSheetPage("R.E.T.R.", context)
{
    // The client's R.E.T.R. alarm-record state when the sheet is built.
    m_byRemoteRecord = context.session.retrRecord;
}

bool CAlarmTriggerPage::OnInitDialog()
{
    QWidget *w = Window();
    const float s = Context().uiScale;
    // Every radio is made non-exclusive because all of them share the parent `w`. Qt's automatic
    // exclusivity would otherwise treat them as one group, and a click in one pair would untick
    // the others, including the hidden ones; ShowPair alone sets the checks.
    const auto radio = [&](const char *text, const char *name, int l, int t, int wd, int h) {
        auto *r = new QRadioButton(QString::fromUtf8(text), w);
        r->setObjectName(QString::fromUtf8(name));
        r->setAutoExclusive(false);
        PlaceDlu(r, l, t, wd, h, s);
        return r;
    };
    const auto combo = [&](std::initializer_list<const char *> items, int l, int t, int wd, int h) {
        auto *c = new QComboBox(w);
        for (const char *item : items)
            c->addItem(QString::fromUtf8(item));
        PlaceDlu(c, l, t, wd, h, s);
        return c;
    };
    // Each edit accepts only ASCII digits, and an empty text as well. The hour and minute bounds
    // are applied later, in OnTimeEdited.
    const auto digits = [&](const char *name, int l, int t) {
        auto *e = new QLineEdit(w);
        e->setObjectName(QString::fromUtf8(name));
        // The validator is parented to the edit, so it is deleted together with it.
        e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), e));
        PlaceDlu(e, l, t, 18, 12, s);
        return e;
    };

    AddLabel(w, QStringLiteral("Remote Record :"), 9, 14, 58, 12, s);
    m_pEnable = radio("Enable", "Enable", 98, 14, 38, 12);
    m_pDisable = radio("Disable", "Disable", 155, 14, 38, 12);
    AddLabel(w, QStringLiteral("R.E.T.R :\nTime Limit"), 9, 52, 50, 17, s);
    m_pRetrDay = combo({"DAILY", "OFF", "MON", "TUE", "WED", "THU", "FRI", "SAT", "SUN"}, 98, 52, 44, 12);
    m_pHour = digits("Hour", 150, 52);
    AddLabel(w, QStringLiteral(":"), 176, 52, 8, 12, s);
    m_pMinute = digits("Minute", 186, 52);
    AddLabel(w, QStringLiteral("Connection Check IP :\n(GATEWAY)"), 9, 95, 77, 18, s);
    m_pGateway = new IpAddressEdit(w);
    m_pGateway->setObjectName(QStringLiteral("Gateway"));
    PlaceDlu(m_pGateway, 98, 97, 85, 13, s);

    // Hidden and disabled, as the page was laid out.
    m_pQuality[0] = radio("High", "High", 0, 0, 38, 12);
    m_pQuality[1] = radio("Middle", "Middle", 0, 0, 38, 12);
    m_pQuality[2] = radio("Low", "Low", 0, 0, 38, 12);
    m_pVga = radio("VGA", "VGA", 0, 0, 38, 12);
    m_pQvga = radio("QVGA", "QVGA", 0, 0, 38, 12);
    m_pOn = radio("ON", "ON", 0, 0, 38, 12);
    m_pOff = radio("OFF", "OFF", 0, 0, 38, 12);
    m_pInterval = combo({"AUTO", "3     SEC", "15   SEC", "30   SEC", "1     MIN", "30   MIN"}, 0, 0, 44, 12);
    // The placeholders all sit at 0,0, and being hidden and disabled they get no clicks from the
    // user. Their fields keep their defaults unless code clicks them.
    for (QWidget *hidden : std::initializer_list<QWidget *>{m_pQuality[0], m_pQuality[1], m_pQuality[2], m_pVga,
                                                            m_pQvga, m_pOn, m_pOff, m_pInterval}) {
        hidden->hide();
        hidden->setEnabled(false);
    }

    QObject::connect(m_pEnable, &QRadioButton::clicked, w, [this] {
        m_byRemoteRecord = 1;
        ShowPair(m_pEnable, m_pDisable, 1);
    });
    QObject::connect(m_pDisable, &QRadioButton::clicked, w, [this] {
        m_byRemoteRecord = 0;
        ShowPair(m_pEnable, m_pDisable, 1);
    });
    // `k` is captured by value, so each Quality button stores its own index (0, 1 or 2) in
    // m_byQuality.
    for (uint8_t k = 0; k < 3; ++k)
        QObject::connect(m_pQuality[k], &QRadioButton::clicked, w, [this, k] { m_byQuality = k; });
    QObject::connect(m_pVga, &QRadioButton::clicked, w, [this] {
        m_byResolution = 0;
        ShowPair(m_pOn, m_pOff, 1);
    });
    QObject::connect(m_pQvga, &QRadioButton::clicked, w, [this] {
        m_byResolution = 1;
        ShowPair(m_pOn, m_pOff, 1);
    });
    QObject::connect(m_pOn, &QRadioButton::clicked, w, [this] {
        m_byOnOff = 1;
        ShowPair(m_pVga, m_pQvga, 0);
    });
    QObject::connect(m_pOff, &QRadioButton::clicked, w, [this] {
        m_byOnOff = 0;
        ShowPair(m_pVga, m_pQvga, 0);
    });
    // Both edits share one handler, each with its own upper bound: 23 for the hour and 59 for the
    // minute.
    QObject::connect(m_pHour, &QLineEdit::textEdited, w, [this] { OnTimeEdited(m_pHour, 23, m_iHour); });
    QObject::connect(m_pMinute, &QLineEdit::textEdited, w, [this] { OnTimeEdited(m_pMinute, 59, m_iMinute); });

    // A zero gateway leaves the address edit as it was created; only a nonzero value is pushed
    // into it.
    if (m_dwGateway != 0)
        m_pGateway->SetValue(m_dwGateway);
    // The pair is drawn from the session's state copied in the constructor. For example,
    // retrRecord 1 checks Enable and unchecks Disable.
    ShowPair(m_pEnable, m_pDisable, 1);
    return SetupSheetPage::OnInitDialog();
}

// A pair of radio buttons drawn from its value: the remote record (Enable =
// 1), the ON/OFF value (ON = 1) or the resolution (VGA = 0).
void CAlarmTriggerPage::ShowPair(QRadioButton *first, QRadioButton *second, uint8_t firstValue)
{
    // The remote record is the default field; a first button of m_pOn or m_pVga picks the other
    // fields instead. For example, with m_byResolution 1, first m_pVga and firstValue 0, VGA ends
    // unchecked and QVGA checked.
    uint8_t value = m_byRemoteRecord;
    if (first == m_pOn)
        value = m_byOnOff;
    else if (first == m_pVga)
        value = m_byResolution;
    // The two conditions are complementary, so exactly one button of the pair is checked.
    first->setChecked(value == firstValue);
    second->setChecked(value != firstValue);
}

void CAlarmTriggerPage::OnTimeEdited(QLineEdit *edit, int32_t max, int32_t &value)
{
    std::string digits;
    // When LimitedTimeField refuses the text, nothing is redrawn. Otherwise UpdateData(false)
    // writes the fields back into the controls, so the edit shows the field's current value.
    if (!LimitedTimeField(edit->text().toStdString(), max, digits, value))
        return;
    UpdateData(false);
}

void CAlarmTriggerPage::DoDataExchange(Ddx &dx)
{
    // The gateway goes through no Ddx helper: it is read here only when saving, and it is loaded
    // into the edit in OnInitDialog.
    if (dx.Saving())
        m_dwGateway = m_pGateway->Value();
    dx.ComboIndex(m_pInterval, m_iInterval);
    dx.ComboIndex(m_pRetrDay, m_iRetrDay);
    // These calls pass the whole int32 range; the 23 and 59 bounds are applied in OnTimeEdited,
    // not here.
    dx.Int(m_pHour, m_iHour, INT32_MIN, INT32_MAX);
    dx.Int(m_pMinute, m_iMinute, INT32_MIN, INT32_MAX);
}

} // namespace vexlo
