// The motion-area editor: one DVR channel's detection switch, LS, SS, TS, RE,
// alarm-input type and its 16 x 12 motion-area mask, marked with the mouse on
// the channel's live picture.
//
// Setup shows the picture: a frame thread (the dialog worker) asks the frame
// source for a copy of each drawn live picture, reduces it to the editor's
// width and hands it over as progress; the picture reaches the dialog on the UI
// thread only, where it replaces the shown one between paints. Closing the
// dialog (or destroying it) stops the thread, which wakes from its wait, and
// joins it.
#pragma once

#include "net/live_view_link.h"
#include "setup_core/motion_area_model.h"
#include "ui/dialog_worker.h"

#include <QDialog>
#include <QImage>

#include <cstdint>
#include <string>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace vexlo {

class MotionAreaDialog;

// The picture with the grid's marks, at 320 x 228 (video mode 0) or 320 x 276.
class MotionGridView final : public QWidget {
public:
    MotionGridView(MotionAreaDialog &dialog, QWidget *parent);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    MotionAreaDialog &m_dialog;
};

class MotionAreaDialog final : public QDialog {
public:
    // `frames` may be null (no live picture: the grid stays empty and the mouse
    // does nothing). The controls grow with `uiScale`; the picture keeps its size.
    MotionAreaDialog(QWidget *parent, bool alarmNoNc, uint8_t videoMode, FrameGrabSource *frames, float uiScale);
    ~MotionAreaDialog() override;

    // Set before the dialog runs; read after it ended with OK.
    int32_t m_iDetect = -1;
    int32_t m_iAlarmInput = -1;
    std::string m_strNo;
    int32_t m_iLS = 0, m_iSS = 0, m_iTS = 0, m_iRE = 0;
    MotionAreaMask m_byMask{};

    // Members to controls (the Detection page calls it after filling them).
    void LoadControls();
    void OnSetup();
    void OnSelectAll();
    void OnClearAll();

    QComboBox *DetectCombo() const { return m_pDetect; }
    QComboBox *AlarmCombo() const { return m_pAlarm; }
    QLineEdit *NumberEdit(int i) const { return m_pNumbers[static_cast<size_t>(i)]; } // 0 LS .. 3 RE
    QPushButton *SetupButton() const { return m_pSetup; }
    QPushButton *SelectAllButton() const { return m_pSelectAll; }
    QPushButton *ClearAllButton() const { return m_pClearAll; }
    QPushButton *OkButton() const { return m_pOk; }
    MotionGridView *GridView() const { return m_pView; }
    const MotionGridGeometry &Grid() const { return m_Grid; }
    bool FrameShown() const { return m_bFrameShown; }
    // The last picture taken from the frame thread, reduced (3-byte, bottom-up).
    const GrabbedPicture &Picture() const { return m_Picture; }
    // The picture as drawn: the marks over the picture, at view size.
    QImage DrawnView() const;
    const MotionMouseModel &Mouse() const { return m_Mouse; }
    bool FrameThreadRunning() const { return m_Frames.Pending(); }

    void accept() override;
    void done(int result) override;

private:
    friend class MotionGridView;
    void OnPicture(GrabbedPicture picture);
    void OnNumberEdited(int i, int max);
    void StopFrames();
    void PlaceEditingPart();

    FrameGrabSource *const m_pFrameSource;
    const float m_fUIScale;
    MotionGridGeometry m_Grid;
    MotionMouseModel m_Mouse;
    GrabbedPicture m_Picture;
    bool m_bFrameShown = false;

    QLabel *m_pNo = nullptr;
    QComboBox *m_pDetect = nullptr;
    QPushButton *m_pSetup = nullptr;
    std::array<QLineEdit *, 4> m_pNumbers{};
    QComboBox *m_pAlarm = nullptr;
    QPushButton *m_pSelectAll = nullptr;
    QPushButton *m_pClearAll = nullptr;
    QPushButton *m_pOk = nullptr;
    MotionGridView *m_pView = nullptr;

    // Last: stopped and joined before anything above goes.
    DialogWorker<int, GrabbedPicture> m_Frames;
};

} // namespace vexlo
