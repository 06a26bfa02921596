/*
 * Provides a small dialog that asks for a PTZ device number, together with the integer parser it
 * uses. The constructor places every control in dialog units scaled by the app's display factor.
 * The first show runs OnInitDialog once, which fills the field with the current device's index in
 * kind plus one; for a channel device it also hides ESC and moves CANCEL into its place. OK
 * accepts only a whole integer, stores it in m_iSelectNo and ends with IDOK, while CANCEL and ESC
 * end with their own codes.
 */
#include "mainwnd/select_ptz_dialog.h"

#include "core/app_state.h"
#include "core/notifier.h"
#include "core/text_table.h"
#include "ui/client_font.h"
#include "ui/qt_text.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <charconv>

namespace vexlo {

namespace {

constexpr int kTextBackToControlCenter = 3204;
// Tool-tip texts are cut to this many characters.
constexpr size_t kToolTipMax = 79;

// The display scale; 1 before start-up has measured it.
float Scale()
{
    // No app state, or a scale of zero or less, counts as 1.
    const float s = g_lpApp ? g_lpApp->m_fDpiScale : 0.0f;
    return s > 0.0f ? s : 1.0f;
}

} // namespace

std::optional<int> ParseDialogInteger(std::string_view text)
{
    // Only spaces and tabs are trimmed, and one leading plus is dropped. So " +12 " gives 12,
    // while "1 2", "++1", an empty field or a value beyond int gives nullopt.
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

CSelectPtzDialog::CSelectPtzDialog(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Select PTZ device"));
    // Placed in the client's dialog units.
    const float s = Scale();
    setFixedSize(DialogUnitRect(0, 0, 162, 53, s).size());

    m_pSelectLabel = new QLabel(QStringLiteral("SELECT  NO :"), this);
    PlaceDlu(m_pSelectLabel, 9, 8, 63, 11, s);
    m_pField = new QLineEdit(this);
    PlaceDlu(m_pField, 74, 6, 46, 14, s);
    m_pPtzLabel = new QLabel(QStringLiteral("PTZ"), this);
    PlaceDlu(m_pPtzLabel, 126, 8, 23, 11, s);

    m_pOk = new QPushButton(QStringLiteral("OK"), this);
    PlaceDlu(m_pOk, 11, 25, 29, 21, s);
    m_pOk->setDefault(true);
    m_pCancel = new QPushButton(QStringLiteral("CANCEL"), this);
    PlaceDlu(m_pCancel, 51, 25, 56, 21, s);
    m_pEsc = new QPushButton(QStringLiteral("ESC"), this);
    PlaceDlu(m_pEsc, 120, 23, 34, 23, s);
    m_pEsc->setToolTip(ToQString(LoadText(kTextBackToControlCenter).substr(0, kToolTipMax)));

    connect(m_pOk, &QPushButton::clicked, this, &CSelectPtzDialog::OnOK);
    connect(m_pCancel, &QPushButton::clicked, this, &CSelectPtzDialog::OnCancel);
    connect(m_pEsc, &QPushButton::clicked, this, &CSelectPtzDialog::OnEsc);
}

CSelectPtzDialog::~CSelectPtzDialog() = default;

void CSelectPtzDialog::showEvent(QShowEvent *event)
{
    if (!m_bInitDone) {
        m_bInitDone = true;
        OnInitDialog();
    }
    QDialog::showEvent(event);
}

int CSelectPtzDialog::OnInitDialog()
{
    const CAttachedDeviceList &devices = g_lpApp->C_ControlD;
    if (devices.IsCurrentChannelDevice()) {
        PlaceDlu(m_pCancel, 98, 24, 56, 21, Scale()); // where ESC would be
        m_pEsc->hide();
    }
    // Index in kind counts from zero but the field counts from one, so index 0 shows 1.
    m_iSelectNo = devices.GetIndexInKind() + 1;
    m_pField->setText(QString::number(m_iSelectNo));
    return 1;
}

void CSelectPtzDialog::OnOK()
{
    const std::optional<int> number = ParseDialogInteger(m_pField->text().toStdString());
    // On failure the field keeps its text, selected for retyping, and the dialog stays open.
    if (!number) {
        GetNotifier().ShowMessage(kNotAnInteger);
        m_pField->setFocus();
        m_pField->selectAll();
        return;
    }
    // Any integer is accepted here, including zero or a negative one, and the caller reads it from
    // m_iSelectNo after an IDOK result.
    m_iSelectNo = *number;
    done(IDOK);
}

void CSelectPtzDialog::OnCancel()
{
    done(IDCANCEL);
}

void CSelectPtzDialog::OnEsc()
{
    // ESC ends with IDC_PTZ_BACK, which the caller tells apart from IDOK and IDCANCEL.
    done(IDC_PTZ_BACK);
}

QPushButton *CSelectPtzDialog::Button(int id) const
{
    // IDC_ESC maps to the ESC button; any id that is not listed gives nullptr.
    switch (id) {
    case IDOK:
        return m_pOk;
    case IDCANCEL:
        return m_pCancel;
    case IDC_ESC:
        return m_pEsc;
    default:
        return nullptr;
    }
}

} // namespace vexlo
