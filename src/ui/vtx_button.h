// CVtxButton: the owner-drawn skinned button of every skinned window. Its whole
// face is a bitmap file drawn 1:1 at its top-left corner; it draws no text and
// no border, and a dotted focus mark only while it has the keyboard focus from
// the keyboard (Tab, or a key pressed on it). Enter and Space click it. The owner loads its images once with one of the
// three LoadButtonBitmap forms and a style, and the button changes its own face
// on pointer entry and exit, press and release; owners that use it as a state
// indicator switch its face with SetState (also from worker threads).
#pragma once

#include "ui/vtx_button_style.h"

#include <QAbstractButton>
#include <QPixmap>

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace vexlo {

// One element of the multi-state form: the state image, then its hover image.
struct StatePair {
    std::string state;
    std::string hover;
};

class CVtxButton : public QAbstractButton {
    Q_OBJECT

public:
    // Which bitmap is on the button.
    enum class Face : uint8_t { None, Flat, Focus, Selected, State, Hover };

    explicit CVtxButton(QWidget *parent = nullptr);
    ~CVtxButton() override;

    // Creates the control: child of `parent`, placed on `rect`, with control id `id`.
    void Create(QWidget *parent, const QRect &rect, int id);
    int ControlId() const { return m_nControlId; }

    // Single-image form: releases the state images, loads the one image; 1, or 0
    // when the file cannot be read (the style stays as it was).
    int LoadButtonBitmap(const std::string &file, uint16_t style);
    // Multi-state form: for each pair the state image, then the hover image. The
    // first file that fails ends the call with 0 (the images after it stay empty
    // and the style is unchanged); else sets the style and returns 1.
    int LoadButtonBitmap(uint16_t count, const StatePair *pairs, uint16_t style);
    // Three-image form: flat, focus (pointer over), selected (pressed). The first
    // failure returns 0 (the faces after it stay empty, the style unchanged).
    int LoadButtonBitmap(const std::string &flat, const std::string &focus, const std::string &selected,
                         uint16_t style);

    // -1 only asks: the state before the current one (count - 1 from state 0).
    // Otherwise a valid n becomes the state (any other n keeps it); then -1 when
    // the button has no state images, else the state image is shown and 1.
    // Callable from any thread: the repaint is queued to the UI thread.
    int SetState(int n);
    // The next state (0 after the last); 1. With no state images it does nothing: 0.
    int NextState();
    // Inverts up/pressed and shows the flat or the selected face; 1.
    int ToggleUpDown();

    uint16_t Style() const { return m_wStyle; }
    // Set by every LoadButtonBitmap that succeeds; the main window's skin passes
    // load a panel button that was never loaded.
    bool IsLoaded() const { return m_bLoaded; }
    uint16_t State() const { return m_wState.load(); }
    bool IsUp() const { return m_bUp; }
    bool IsMouseTracking() const { return m_bMouseTracking; }
    // The face the next paint draws (state and hover faces use State()).
    Face ShownFace() const { return m_shownFace; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void OnMouseMove(int x, int y);
    void OnMouseLeave();
    // The face a system repaint shows: the one image, the state image, or the
    // flat or selected face by m_bUp.
    Face DrawItemFace() const;
    // Shows `face` now (UI thread) or queues it (any other thread).
    void ShowFace(Face face);
    const QPixmap *FacePixmap(Face face) const;
    bool HasHoverStyle() const;
    bool HasStateStyle() const;
    void ReleaseStateImages();

    int m_nControlId = 0;
    QPixmap m_hFlatBitmap;
    QPixmap m_hFocusBitmap;
    QPixmap m_hSelectedBitmap;
    bool m_bMouseTracking = false;
    uint16_t m_wStyle = 0;
    bool m_bLoaded = false;
    bool m_bUp = true;
    // Read by SetState on worker threads while the UI thread presses and loads.
    std::atomic<uint16_t> m_wState{0};
    std::atomic<uint16_t> m_wStateCount{0};
    std::vector<QPixmap> m_phStateBitmaps; // one entry in the single-image form
    std::vector<QPixmap> m_phHoverBitmaps;
    Face m_shownFace = Face::None;
    bool m_bKeyboardFocus = false; // the focus mark is shown
};

} // namespace vexlo
