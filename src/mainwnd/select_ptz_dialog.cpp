#include "mainwnd/select_ptz_dialog.h"

#include "core/app_state.h"
#include "core/notifier.h"
#include "core/text_table.h"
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

// The pop-up's layout in dialog units (font System 10: 2 pixels per unit).
struct DluRect {
    int x, y, w, h;
};
constexpr DluRect kDialogSize = {0, 0, 142, 46};
constexpr DluRect kOkRect = {10, 22, 25, 18};
constexpr DluRect kCancelRect = {45, 22, 49, 18};
constexpr DluRect kEscRect = {105, 20, 30, 20};
constexpr DluRect kSelectLabelRect = {8, 7, 55, 10};
constexpr DluRect kFieldRect = {65, 5, 40, 12};
constexpr DluRect kPtzLabelRect = {110, 7, 20, 10};
// Where CANCEL goes, in pixels before the scale, when ESC is hidden.
constexpr DluRect kCancelInEscPlace = {172, 42, 98, 37};
constexpr int kPixelsPerDlu = 2;

// The display scale; 1 before start-up has measured it.
double Scale()
{
    const float s = g_lpApp ? g_lpApp->m_fDpiScale : 0.0f;
    return s > 0.0f ? s : 1.0;
}

int Scaled(int pixels, double s)
{
    return static_cast<int>(pixels * s); // truncated, as the pixel move is
}

QRect FromDlu(const DluRect &r)
{
    const double s = Scale();
    return QRect(Scaled(r.x * kPixelsPerDlu, s), Scaled(r.y * kPixelsPerDlu, s), Scaled(r.w * kPixelsPerDlu, s),
                 Scaled(r.h * kPixelsPerDlu, s));
}

} // namespace

std::optional<int> ParseDialogInteger(std::string_view text)
{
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
    setFixedSize(FromDlu(kDialogSize).size());

    m_pSelectLabel = new QLabel(QStringLiteral("SELECT  NO :"), this);
    m_pSelectLabel->setGeometry(FromDlu(kSelectLabelRect));
    m_pField = new QLineEdit(this);
    m_pField->setGeometry(FromDlu(kFieldRect));
    m_pPtzLabel = new QLabel(QStringLiteral("PTZ"), this);
    m_pPtzLabel->setGeometry(FromDlu(kPtzLabelRect));

    m_pOk = new QPushButton(QStringLiteral("OK"), this);
    m_pOk->setGeometry(FromDlu(kOkRect));
    m_pOk->setDefault(true);
    m_pCancel = new QPushButton(QStringLiteral("CANCEL"), this);
    m_pCancel->setGeometry(FromDlu(kCancelRect));
    m_pEsc = new QPushButton(QStringLiteral("ESC"), this);
    m_pEsc->setGeometry(FromDlu(kEscRect));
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
        const double s = Scale();
        m_pCancel->setGeometry(Scaled(kCancelInEscPlace.x, s), Scaled(kCancelInEscPlace.y, s),
                               Scaled(kCancelInEscPlace.w, s), Scaled(kCancelInEscPlace.h, s));
        m_pEsc->hide();
    }
    m_iSelectNo = devices.GetIndexInKind() + 1;
    m_pField->setText(QString::number(m_iSelectNo));
    return 1;
}

void CSelectPtzDialog::OnOK()
{
    const std::optional<int> number = ParseDialogInteger(m_pField->text().toStdString());
    if (!number) {
        GetNotifier().ShowMessage(kNotAnInteger);
        m_pField->setFocus();
        m_pField->selectAll();
        return;
    }
    m_iSelectNo = *number;
    done(IDOK);
}

void CSelectPtzDialog::OnCancel()
{
    done(IDCANCEL);
}

void CSelectPtzDialog::OnEsc()
{
    done(IDC_PTZ_BACK);
}

QPushButton *CSelectPtzDialog::Button(int id) const
{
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
