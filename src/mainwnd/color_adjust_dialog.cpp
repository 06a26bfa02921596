/*
 * A frameless colour pop-up that shows a device's brightness, contrast and hue, each as a slider
 * and a number field, with Apply, OK, Default and a close box. RunColorCommand reads the device's
 * values with /GetColor.cgi, stores them in the dialog and runs it modally. The first show
 * converts those values into shown ones. Slider moves and typed text both go through SetValue,
 * which keeps member, slider and field in step. Apply converts the members back and sends
 * /SetColor.cgi without closing.
 */
#include "mainwnd/color_adjust_dialog.h"

#include "core/app_state.h"
#include "core/notifier.h"
#include "core/text_table.h"
#include "mainwnd/color_adjust.h"
#include "mainwnd/panel_commands.h"
#include "net/cgi_channel.h"
#include "net/cgi_command.h"
#include "ui/qt_text.h"
#include "ui/shape.h"
#include "ui/skin.h"
#include "ui/skin_manifest.h"
#include "ui/vtx_button.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QScreen>
#include <QSlider>

#include <iterator>
#include <optional>
#include <vector>

namespace vexlo {
namespace {

// Text shown instead of the pop-up when no stream is running.
constexpr int kTextConnectFirst = 4085;

// Where each frame picture of the load order is stretched to.
const QRect kFrameRects[9] = {
    RectLTRB(0, 0, 10, 32),      // title left
    RectLTRB(294, 0, 304, 32),   // title right
    RectLTRB(10, 0, 294, 32),    // title bar
    RectLTRB(0, 32, 10, 183),    // left side
    RectLTRB(294, 32, 304, 183), // right side
    RectLTRB(0, 183, 10, 196),   // bottom left
    RectLTRB(294, 183, 304, 196), // bottom right
    RectLTRB(10, 183, 294, 196), // bottom bar
    RectLTRB(10, 7, 31, 22),     // logo
};
// The order in which they are painted: corners, bars and sides, then the logo.
constexpr size_t kPaintOrder[9] = {0, 1, 5, 6, 2, 3, 4, 7, 8};
// The grey body fills the space inside the frame pieces and is painted after them.
const QRect kBodyRect = RectLTRB(10, 32, 294, 183);
const QColor kBodyColour(0xDD, 0xDD, 0xDD);

struct ButtonRow {
    int id;
    QRect rect;
};
// Apply, OK, Default (their faces are skins::kColorButtons in this order), close box.
const ButtonRow kButtons[4] = {
    {CColorAdjustDialog::IDC_APPLY, RectLTRB(125, 160, 213, 185)},
    {CColorAdjustDialog::IDC_OK, RectLTRB(216, 160, 260, 185)},
    {CColorAdjustDialog::IDC_DEFAULT, RectLTRB(34, 160, 122, 185)},
    {CColorAdjustDialog::IDC_CLOSE, RectLTRB(280, 8, 293, 21)},
};
// Each icon sits level with its value row: tops 47, 87 and 127 match kValueRows.
const ButtonRow kIcons[3] = {
    {CColorAdjustDialog::IDC_BRIGHTNESS_ICON, RectLTRB(15, 47, 35, 67)},
    {CColorAdjustDialog::IDC_CONTRAST_ICON, RectLTRB(15, 87, 35, 107)},
    {CColorAdjustDialog::IDC_HUE_ICON, RectLTRB(15, 127, 35, 147)},
};

// Brightness, contrast, hue: slider and field ids and their rows.
struct ValueRow {
    int sliderId;
    int editId;
    int top;
};
// This order must match the member pointers in the constructor: brightness, contrast, hue.
const ValueRow kValueRows[3] = {
    {CColorAdjustDialog::IDC_BRIGHTNESS_SLIDER, CColorAdjustDialog::IDC_BRIGHTNESS_EDIT, 47},
    {CColorAdjustDialog::IDC_CONTRAST_SLIDER, CColorAdjustDialog::IDC_CONTRAST_EDIT, 87},
    {CColorAdjustDialog::IDC_HUE_SLIDER, CColorAdjustDialog::IDC_HUE_EDIT, 127},
};

// Both single steps become Line, and EndScroll is never produced here. No action gives nullopt,
// and OnHScroll then does nothing.
std::optional<ColorScroll> ScrollOf(QAbstractSlider::SliderAction action)
{
    switch (action) {
    case QAbstractSlider::SliderSingleStepAdd:
    case QAbstractSlider::SliderSingleStepSub:
        return ColorScroll::Line;
    case QAbstractSlider::SliderPageStepAdd:
        return ColorScroll::PageRight;
    case QAbstractSlider::SliderPageStepSub:
        return ColorScroll::PageLeft;
    case QAbstractSlider::SliderToMinimum:
        return ColorScroll::ToTop;
    case QAbstractSlider::SliderToMaximum:
        return ColorScroll::ToBottom;
    case QAbstractSlider::SliderMove:
        return ColorScroll::Thumb;
    case QAbstractSlider::SliderNoAction:
        break;
    }
    return std::nullopt;
}

} // namespace

CColorAdjustDialog::CColorAdjustDialog(QWidget *parent) : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    setFixedSize(kWidth, kHeight);
    // The controls exist from the start, so that every command finds them
    // whatever the pictures do.
    int *members[3] = {&m_iBrightness, &m_iContrast, &m_iHue};
    // Each row's member points at its m_i value, so SetValue and ReadFields write through the row.
    for (size_t i = 0; i < m_values.size(); ++i) {
        const ValueRow &row = kValueRows[i];
        ValueControls &v = m_values[i];
        v.member = members[i];
        // Sliders span x 60 to 210, between the "-" and "+" that paintEvent draws at 50 and 215.
        v.slider = new QSlider(Qt::Horizontal, this);
        v.slider->setObjectName(QString::number(row.sliderId));
        v.slider->setGeometry(60, row.top, 150, 20);
        v.slider->setRange(kColorMin, kColorMax);
        // ColorScrollValue adds this same step of 10 again on a page move.
        v.slider->setPageStep(kColorPageStep);
        v.slider->setSingleStep(1);
        connect(v.slider, &QAbstractSlider::actionTriggered, this,
                [this, id = row.sliderId](int action) {
                    OnHScroll(id, static_cast<QAbstractSlider::SliderAction>(action));
                });
        v.field = new QLineEdit(this);
        v.field->setObjectName(QString::number(row.editId));
        v.field->setGeometry(240, row.top, 40, 20);
        // textEdited fires only for the user's typing, not for SetValue's setText, so rewriting a
        // field does not call back here.
        connect(v.field, &QLineEdit::textEdited, this, [this, id = row.editId] { OnFieldChange(id); });
    }
    // m_buttons follows kButtons: index 3 is the close box, which OnInitDialog skins apart from
    // the first three.
    for (size_t i = 0; i < m_buttons.size(); ++i) {
        auto *button = new CVtxButton(this);
        button->Create(this, kButtons[i].rect, kButtons[i].id);
        connect(button, &QAbstractButton::clicked, this, [this, id = kButtons[i].id] { OnCommand(id); });
        m_buttons[i] = button;
    }
    for (size_t i = 0; i < m_icons.size(); ++i) {
        auto *icon = new CVtxButton(this);
        icon->Create(this, kIcons[i].rect, kIcons[i].id);
        icon->setToolTip(ToQString(LoadText(kIcons[i].id)));
        m_icons[i] = icon;
    }
}

CColorAdjustDialog::~CColorAdjustDialog() = default;

// The set-up waits for the first show because RunColorCommand stores the device values after
// construction. It runs once, before the base class shows the window.
void CColorAdjustDialog::showEvent(QShowEvent *event)
{
    if (!m_bInitDone) {
        m_bInitDone = true;
        OnInitDialog();
    }
    QDialog::showEvent(event);
}

void CColorAdjustDialog::OnInitDialog()
{
    // Corners are rounded with radius 5. The pop-up is centred on the primary screen's work area,
    // and stays where it is when there is no screen.
    setMask(RoundRectRegion(QRect(0, 0, kWidth, kHeight), 5, 5));
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect work = screen->availableGeometry();
        move(work.x() + (work.width() - kWidth) / 2, work.y() + (work.height() - kHeight) / 2);
    }

    // A picture that cannot be read is left out of the painting; the set-up
    // goes on, so that the pop-up is always whole.
    for (size_t i = 0; i < m_frame.size(); ++i)
        m_frame[i] = LoadSkinPixmap(skins::kColorFrame[i]);
    // kColorButtons holds the faces of Apply, OK and Default, in kButtons order.
    for (size_t i = 0; i < std::size(skins::kColorButtons); ++i) {
        const skins::ButtonFaces &faces = skins::kColorButtons[i];
        m_buttons[i]->LoadButtonBitmap(faces.flat, faces.focus, faces.selected, VTXBS_PUSH);
    }
    m_buttons[3]->LoadButtonBitmap(skins::kColorCloseBox.flat, skins::kColorCloseBox.focus,
                                   skins::kColorCloseBox.selected, VTXBS_HOVER);
    for (size_t i = 0; i < m_icons.size(); ++i)
        m_icons[i]->LoadButtonBitmap(skins::kColorIcons[i], VTXBS_SINGLE);

    // Derived from the device values stored before the first show.
    const ColorValues shown = ShownColorValues(
        CurrentColorDeviceKind(), ColorValues{m_iDeviceBrightness, m_iDeviceContrast, m_iDeviceHue});
    m_iBrightness = shown.brightness;
    m_iContrast = shown.contrast;
    m_iHue = shown.hue;
    TransferToControls();
}

void CColorAdjustDialog::OnCommand(int id)
{
    // Only Apply sends. OK and the close box both close without sending, through reject.
    switch (id) {
    case IDC_APPLY:
        OnOK();
        break;
    case IDC_OK:
    case IDC_CLOSE:
        OnCancel();
        break;
    case IDC_DEFAULT:
        OnDefault();
        break;
    default:
        break;
    }
}

void CColorAdjustDialog::OnOK()
{
    // The fields are read again first, so the typed text is what goes out. The device members take
    // the sent values before the send, so they keep them even when it fails. The pop-up stays open
    // either way.
    ReadFields();
    const ColorValues device = AppliedDeviceValues(CurrentColorDeviceKind(),
                                                   ColorValues{m_iBrightness, m_iContrast, m_iHue},
                                                   ColorValues{m_iDeviceBrightness, m_iDeviceContrast, m_iDeviceHue});
    m_iDeviceBrightness = device.brightness;
    m_iDeviceContrast = device.contrast;
    m_iDeviceHue = device.hue;
    if (!SendSessionCommand(BuildSetColorRequest(g_szSessionID.Get(), device)))
        ShowTextId(kPanelMsgSendTimeout);
}

void CColorAdjustDialog::OnCancel()
{
    reject();
}

void CColorAdjustDialog::OnDefault()
{
    const std::optional<ColorValues> preset = DefaultColorValues(CurrentColorDeviceKind());
    // Other has no preset, so the shown values stay as they are.
    if (!preset)
        return;
    m_iBrightness = preset->brightness;
    m_iContrast = preset->contrast;
    m_iHue = preset->hue;
    TransferToControls();
}

// A slider id not found in kValueRows does nothing.
void CColorAdjustDialog::OnHScroll(int sliderId, QAbstractSlider::SliderAction action)
{
    for (size_t i = 0; i < m_values.size(); ++i) {
        if (kValueRows[i].sliderId != sliderId)
            continue;
        const std::optional<ColorScroll> scroll = ScrollOf(action);
        if (!scroll)
            return;
        // The slider has already taken its own step: its position is the
        // position the move reports.
        if (const std::optional<int> value = ColorScrollValue(*scroll, m_values[i].slider->sliderPosition()))
            SetValue(i, *value);
        return;
    }
}

void CColorAdjustDialog::OnFieldChange(int editId)
{
    for (size_t i = 0; i < m_values.size(); ++i) {
        if (kValueRows[i].editId == editId) {
            // The field is rewritten to the value it reads as: "300" shows 255, and a field
            // emptied of digits shows 0.
            SetValue(i, ColorFieldValue(m_values[i].field->text().toStdString()));
            return;
        }
    }
}

void CColorAdjustDialog::SetValue(size_t index, int value)
{
    ValueControls &v = m_values[index];
    *v.member = value;
    // Also inside a slider's move: the value sets the position it settles on.
    v.slider->setValue(value);
    const QString text = QString::number(value);
    // The field is only rewritten when its text differs, so a field the user is typing in keeps
    // its cursor whenever it already reads as the value.
    if (v.field->text() != text)
        v.field->setText(text);
}

// Pushes the three members into their controls, after the first show and after Default.
void CColorAdjustDialog::TransferToControls()
{
    for (size_t i = 0; i < m_values.size(); ++i)
        SetValue(i, *m_values[i].member);
}

void CColorAdjustDialog::ReadFields()
{
    for (ValueControls &v : m_values)
        *v.member = ColorFieldValue(v.field->text().toStdString());
}

// Buttons are searched before icons; the result is nullptr for an id that is neither.
CVtxButton *CColorAdjustDialog::Button(int id) const
{
    for (CVtxButton *b : m_buttons)
        if (b->ControlId() == id)
            return b;
    for (CVtxButton *b : m_icons)
        if (b->ControlId() == id)
            return b;
    return nullptr;
}

QSlider *CColorAdjustDialog::Slider(int id) const
{
    for (size_t i = 0; i < m_values.size(); ++i)
        if (kValueRows[i].sliderId == id)
            return m_values[i].slider;
    return nullptr;
}

QLineEdit *CColorAdjustDialog::Field(int id) const
{
    for (size_t i = 0; i < m_values.size(); ++i)
        if (kValueRows[i].editId == id)
            return m_values[i].field;
    return nullptr;
}

void CColorAdjustDialog::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // A frame picture that failed to load leaves its rectangle unpainted.
    for (const size_t i : kPaintOrder)
        if (!m_frame[i].isNull())
            p.drawPixmap(kFrameRects[i], m_frame[i]);
    p.fillRect(kBodyRect, kBodyColour);
    // The signs stand at their top-left points on the body, without a background.
    p.setPen(Qt::black);
    p.setBackgroundMode(Qt::TransparentMode);
    const QFontMetrics metrics = p.fontMetrics();
    for (const ValueRow &row : kValueRows) {
        // Each rectangle is one character's advance plus 2 wide and one line high.
        p.drawText(QRect(50, row.top, metrics.horizontalAdvance(QLatin1Char('-')) + 2, metrics.height()),
                   Qt::AlignLeft | Qt::AlignTop, QStringLiteral("-"));
        p.drawText(QRect(215, row.top, metrics.horizontalAdvance(QLatin1Char('+')) + 2, metrics.height()),
                   Qt::AlignLeft | Qt::AlignTop, QStringLiteral("+"));
    }
}

void CColorAdjustDialog::keyPressEvent(QKeyEvent *event)
{
    // Enter is the dialog's IDOK, which is Apply here; Escape is IDCANCEL.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Enter applies without closing. Escape and other keys go to QDialog, which rejects on
        // Escape.
        OnOK();
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void CColorAdjustDialog::mousePressEvent(QMouseEvent *event)
{
    // A press the drag helper takes is not passed to QDialog; the release always is.
    if (m_drag.Press(*this, *event)) {
        event->accept();
        return;
    }
    QDialog::mousePressEvent(event);
}

void CColorAdjustDialog::mouseMoveEvent(QMouseEvent *event)
{
    if (m_drag.Move(*this, *event)) {
        event->accept();
        return;
    }
    QDialog::mouseMoveEvent(event);
}

void CColorAdjustDialog::mouseReleaseEvent(QMouseEvent *event)
{
    m_drag.Release(*event);
    QDialog::mouseReleaseEvent(event);
}

void RunColorCommand(QWidget *parent, IModalRunner &runner)
{
    // Without the application object or a running stream, only text 4085 is shown.
    if (!g_lpApp || g_lpApp->m_bStreamRunning.load() == 0) {
        ShowTextId(kTextConnectFirst);
        return;
    }
    std::vector<uint8_t> reply(kCommandBufferBytes);
    size_t length = 0;
    // On failure the send-timeout text appears and no dialog opens.
    if (!SendSessionCommand(BuildGetColorRequest(g_szSessionID.Get()), reply, &length)) {
        ShowTextId(kPanelMsgSendTimeout);
        return;
    }
    // Only the first length bytes of the reply are parsed.
    const ColorValues device =
        ParseColorReply(std::string_view(reinterpret_cast<const char *>(reply.data()), length));
    CColorAdjustDialog dialog(parent);
    // These are set before Run so that the first show converts them.
    dialog.m_iDeviceBrightness = device.brightness;
    dialog.m_iDeviceContrast = device.contrast;
    dialog.m_iDeviceHue = device.hue;
    runner.Run(dialog);
}

} // namespace vexlo
