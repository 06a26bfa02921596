// CCameraControlBar: the camera bar of family-C devices. A narrow skinned tool
// window (45 x 300) docked at the main window with eight picture buttons: the
// full frame and the five quarter-frame zooms (/OV9653Zoom.cgi) and the
// horizontal and vertical mirror (/OV9653Rotate.cgi). The device reports its
// current mode in every frame header; the frame-header parser hands the mode
// byte to the bar (WM_CAMERAMODE), which sets the zoom buttons' faces. A click
// only asks the device: the faces follow the device's next report.
//
// UI thread only, except CameraModePoster's hook, which any thread may call.
// A command blocks the UI thread while it is sent.
#pragma once

#include <QPixmap>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <vector>

namespace vexlo {

class CVtxButton;

class CCameraControlBar final : public QWidget {
    Q_OBJECT

public:
    // n of the message WM_USER + n that carries the mode byte.
    static constexpr int WM_CAMERAMODE = 32;
    enum : int {
        IDC_FULL_FRAME = 8600, // zoom modes 0-5: 8600-8605
        IDC_HORIZONTAL_FLIP = 8606,
        IDC_VERTICAL_FLIP = 8607,
    };
    static constexpr int kWidth = 45;
    static constexpr int kHeight = 300;

    // The object alone; its window comes with Create.
    CCameraControlBar();
    ~CCameraControlBar() override;

    // Makes the bar a frameless tool window of `parent` (which then owns it)
    // and sets it up (OnInitDialog's result).
    int Create(QWidget *parent);
    // Loads the background and creates the buttons with their faces and tool
    // tips; 0 without the background picture, and then the bar has no buttons.
    int OnInitDialog();

    void OnCommand(int id);
    // Zoom mode 0-5: the faces back to the reported mode, then /OV9653Zoom.cgi;
    // "Send command timeout" when that fails.
    void SendZoomMode(int mode);
    // /OV9653Rotate.cgi with the reported mirror inverted; the reported state
    // changes only with the device's report.
    void OnHorizontalFlip();
    void OnVerticalFlip();
    // WM_CAMERAMODE: stores what differs from the last report and, when
    // anything did, sets the zoom buttons' faces. 0.
    intptr_t OnCameraMode(uint64_t wParam);
    // Button 8600 + i pressed (state 1) exactly when i is the reported mode.
    void UpdateZoomButtons();

    // The button with control id `id`; null when the bar has no buttons.
    CVtxButton *Button(int id) const;

    // The device's last report; all 0 until the first.
    uint8_t m_byZoomMode = 0;
    uint8_t m_bHorizontalFlip = 0;
    uint8_t m_bVerticalFlip = 0;

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QPixmap m_hBackground;
    std::vector<CVtxButton *> m_buttons; // in table order, 8600-8607
};

// The main window's start for a family-C device: the bar as a tool window of
// `mainWindow`, set up, shown on top, 45 x 300 with corners rounded by a 10 x 10
// ellipse, docked at the main window's frame as it stands (CameraBarTopLeft
// with `workArea`). Null, and no window, for every other family. `mainWindow`
// owns the bar.
CCameraControlBar *OpenCameraControlBar(QWidget *mainWindow, const QRect &workArea);

// The frame-header parser's camera-mode hook (CAppParserEffects::Hooks::
// postCameraMode) for `bar`: callable from any thread, it queues OnCameraMode
// to the UI thread; a report that arrives after the bar has gone is dropped.
std::function<void(uint8_t)> CameraModePoster(CCameraControlBar *bar);

} // namespace vexlo
