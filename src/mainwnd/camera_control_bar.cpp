#include "mainwnd/camera_control_bar.h"

#include "core/helpers.h"
#include "core/notifier.h"
#include "core/text_table.h"
#include "mainwnd/camera_control.h"
#include "mainwnd/core/camera_bar_dock.h"
#include "mainwnd/panel_commands.h"
#include "net/cgi_channel.h"
#include "net/cgi_command.h"
#include "ui/qt_text.h"
#include "ui/queued_call.h"
#include "ui/shape.h"
#include "ui/skin.h"
#include "ui/skin_manifest.h"
#include "ui/vtx_button.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>

namespace vexlo {
namespace {

constexpr int kButtonCount = 8;

// Button i of the table sits at (6, 10 + 34 i), 30 x 30.
QRect ButtonRect(int i)
{
    return QRect(6, 10 + 34 * i, 30, 30);
}

void SendOrComplain(const CgiRequest &request)
{
    if (!SendSessionCommand(request))
        ShowTextId(kPanelMsgSendTimeout);
}

} // namespace

CCameraControlBar::CCameraControlBar() : QWidget(nullptr) {}

CCameraControlBar::~CCameraControlBar() = default;

int CCameraControlBar::Create(QWidget *parent)
{
    // A plain widget, not a dialog: no key closes it.
    setParent(parent, Qt::Tool | Qt::FramelessWindowHint);
    setFixedSize(kWidth, kHeight);
    return OnInitDialog();
}

int CCameraControlBar::OnInitDialog()
{
    setToolTip(QString());
    m_hBackground = LoadSkinPixmap(skins::kCameraBarBackground);
    if (m_hBackground.isNull())
        return 0;
    for (int i = 0; i < kButtonCount; ++i) {
        const int id = IDC_FULL_FRAME + i;
        auto *button = new CVtxButton(this);
        button->Create(this, ButtonRect(i), id);
        button->setToolTip(ToQString(LoadText(id)));
        if (i < kCameraZoomModes) {
            const StatePair pairs[2] = {{skins::kCameraZoomFaces[i][0], skins::kCameraZoomFaces[i][0]},
                                        {skins::kCameraZoomFaces[i][1], skins::kCameraZoomFaces[i][1]}};
            button->LoadButtonBitmap(2, pairs, VTXBS_STATES);
        } else {
            const skins::ButtonFaces &faces = skins::kCameraMirrorButtons[i - kCameraZoomModes];
            button->LoadButtonBitmap(faces.flat, faces.focus, faces.selected, VTXBS_PUSH);
        }
        button->show();
        connect(button, &QAbstractButton::clicked, this, [this, id] { OnCommand(id); });
        m_buttons.push_back(button);
    }
    UpdateZoomButtons();
    return 1;
}

void CCameraControlBar::OnCommand(int id)
{
    if (id >= IDC_FULL_FRAME && id < IDC_FULL_FRAME + kCameraZoomModes)
        SendZoomMode(id - IDC_FULL_FRAME);
    else if (id == IDC_HORIZONTAL_FLIP)
        OnHorizontalFlip();
    else if (id == IDC_VERTICAL_FLIP)
        OnVerticalFlip();
}

void CCameraControlBar::SendZoomMode(int mode)
{
    // The click has already turned the clicked face; the faces show the
    // device's mode until it reports the new one.
    UpdateZoomButtons();
    SendOrComplain(BuildZoomRequest(g_szSessionID.Get(), mode));
}

void CCameraControlBar::OnHorizontalFlip()
{
    SendOrComplain(BuildHorizontalFlipRequest(
        g_szSessionID.Get(), CameraMode{m_byZoomMode, m_bHorizontalFlip != 0, m_bVerticalFlip != 0}));
}

void CCameraControlBar::OnVerticalFlip()
{
    SendOrComplain(BuildVerticalFlipRequest(
        g_szSessionID.Get(), CameraMode{m_byZoomMode, m_bHorizontalFlip != 0, m_bVerticalFlip != 0}));
}

intptr_t CCameraControlBar::OnCameraMode(uint64_t wParam)
{
    const CameraMode reported = DecodeCameraMode(wParam);
    bool changed = false;
    auto store = [&changed](uint8_t &member, uint8_t value) {
        if (member != value) {
            member = value;
            changed = true;
        }
    };
    store(m_byZoomMode, reported.zoomMode);
    store(m_bHorizontalFlip, reported.horizontalFlip ? 1 : 0);
    store(m_bVerticalFlip, reported.verticalFlip ? 1 : 0);
    if (changed)
        UpdateZoomButtons();
    return 0;
}

void CCameraControlBar::UpdateZoomButtons()
{
    for (int i = 0; i < kCameraZoomModes && i < static_cast<int>(m_buttons.size()); ++i)
        m_buttons[static_cast<size_t>(i)]->SetState(i == m_byZoomMode ? 1 : 0);
}

CVtxButton *CCameraControlBar::Button(int id) const
{
    for (CVtxButton *button : m_buttons)
        if (button->ControlId() == id)
            return button;
    return nullptr;
}

void CCameraControlBar::paintEvent(QPaintEvent *)
{
    if (m_hBackground.isNull())
        return;
    QPainter p(this);
    p.drawPixmap(QRect(0, 0, kWidth, kHeight), m_hBackground);
}

void CCameraControlBar::keyPressEvent(QKeyEvent *event)
{
    // Enter and Escape are swallowed: neither closes or triggers anything.
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
        event->accept();
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

CCameraControlBar *OpenCameraControlBar(QWidget *mainWindow, const QRect &workArea)
{
    if (!IsModelFamilyC())
        return nullptr;
    auto *bar = new CCameraControlBar;
    bar->Create(mainWindow);
    // Docked at the main window where it stands now (the start has placed it);
    // the main window keeps it there when it moves or changes its size.
    bar->move(CameraBarTopLeft(mainWindow->frameGeometry(), bar->size(), workArea));
    bar->setMask(RoundRectRegion(QRect(0, 0, CCameraControlBar::kWidth, CCameraControlBar::kHeight), 10, 10));
    bar->show();
    bar->raise();
    return bar;
}

std::function<void(uint8_t)> CameraModePoster(CCameraControlBar *bar)
{
    // The guard is read on the UI thread only, where the bar is deleted; the
    // application object stands in as the queue's receiver, which outlives it.
    QPointer<CCameraControlBar> target(bar);
    return [target](uint8_t mode) {
        QCoreApplication *app = QCoreApplication::instance();
        if (!app)
            return;
        PostQueued(app, [target, mode] {
            if (target)
                target->OnCameraMode(mode);
        });
    };
}

} // namespace vexlo
