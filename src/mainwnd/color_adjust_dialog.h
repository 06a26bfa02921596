// CColorAdjustDialog: the colour pop-up. A modal, captionless, skinned 304 x 196
// window with a slider and a number field each for brightness, contrast and
// hue. Apply sends all three to the device with /SetColor.cgi and leaves the
// pop-up open; OK and the close box close it without sending; Default fills in
// the device kind's preset values (sent only by a later Apply).
//
// The caller sets m_iDeviceBrightness, m_iDeviceContrast and m_iDeviceHue (the
// device's values as /GetColor.cgi gave them) before running the pop-up; the
// pop-up shows them in the device kind's form (color_adjust.h).
//
// UI thread only; Apply blocks it while the command is sent.
#pragma once

#include "ui/modal_runner.h"
#include "ui/window_drag.h"

#include <QAbstractSlider>
#include <QDialog>
#include <QPixmap>

#include <array>

class QLineEdit;
class QSlider;

namespace vexlo {

class CVtxButton;

class CColorAdjustDialog final : public QDialog {
    Q_OBJECT

public:
    // Control ids. The Apply button is IDOK and the OK button IDCANCEL.
    enum : int {
        IDC_APPLY = 1,
        IDC_OK = 2,
        IDC_BRIGHTNESS_EDIT = 1040,
        IDC_CONTRAST_EDIT = 1041,
        IDC_HUE_EDIT = 1042,
        IDC_DEFAULT = 1306,
        IDC_BRIGHTNESS_SLIDER = 1313,
        IDC_CONTRAST_SLIDER = 1315,
        IDC_HUE_SLIDER = 1316,
        IDC_CLOSE = 8300,
        IDC_BRIGHTNESS_ICON = 8523,
        IDC_CONTRAST_ICON = 8524,
        IDC_HUE_ICON = 8525,
    };
    static constexpr int kWidth = 304;
    static constexpr int kHeight = 196;

    explicit CColorAdjustDialog(QWidget *parent = nullptr);
    ~CColorAdjustDialog() override;

    // The shown values (0-255), kept equal to the fields and sliders.
    int m_iBrightness = 0;
    int m_iContrast = 96;
    int m_iHue = 0;
    // The device's values: set by the caller, written by Apply with what it sends.
    int m_iDeviceBrightness = 0;
    int m_iDeviceContrast = 96;
    int m_iDeviceHue = 0;

    // Runs when the pop-up is first shown: centres and shapes it, loads its
    // pictures (a missing one is only left out), skins its buttons and shows
    // the device's values.
    void OnInitDialog();
    // Commands by control id: 1 Apply, 2 and 8300 close, 1306 Default.
    void OnCommand(int id);
    // Apply: sends the shown values in the device's form; "Send command
    // timeout" when that fails. The pop-up stays open either way.
    void OnOK();
    // OK and the close box: closes without sending.
    void OnCancel();
    void OnDefault();
    // A slider's move and a field's edit (the user's own).
    void OnHScroll(int sliderId, QAbstractSlider::SliderAction action);
    void OnFieldChange(int editId);

    CVtxButton *Button(int id) const;
    QSlider *Slider(int id) const;
    QLineEdit *Field(int id) const;

protected:
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    // Field and slider of each value: brightness, contrast, hue.
    struct ValueControls {
        QSlider *slider = nullptr;
        QLineEdit *field = nullptr;
        int *member = nullptr;
    };
    void SetValue(size_t index, int value);
    // The members into the fields and sliders.
    void TransferToControls();
    void ReadFields();

    std::array<ValueControls, 3> m_values;
    std::array<CVtxButton *, 4> m_buttons{}; // Apply, OK, Default, close box
    std::array<CVtxButton *, 3> m_icons{};
    // Frame pictures in load order; a null one is not drawn.
    std::array<QPixmap, 9> m_frame;
    bool m_bInitDone = false;
    WindowDrag m_drag;
};

// The main window's colour command (999). Without a running stream it shows
// "You should connect the video server first"; otherwise it reads the device's
// values with /GetColor.cgi ("Send command timeout" when that fails) and runs
// the colour pop-up over them through `runner`. The pop-up's result is not used.
void RunColorCommand(QWidget *parent, IModalRunner &runner = DefaultModalRunner());

} // namespace vexlo
