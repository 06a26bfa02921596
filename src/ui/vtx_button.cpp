/*
 * Draws a skinned button whose whole face is one loaded pixmap, chosen by its style, its up or
 * pressed flag and a state index. The three LoadButtonBitmap forms fill either the flat, focus and
 * selected pixmaps or the state and hover vectors, then pick the face with DrawItemFace. Pointer,
 * key, press and release events go through OnMouseMove, OnMouseLeave, ToggleUpDown and NextState
 * into ShowFace. ShowFace sets m_shownFace on the UI thread, or posts that change there from any
 * other thread, and paintEvent draws FacePixmap(m_shownFace). The state index and count are
 * atomics because SetState reads them off the UI thread.
 */
#include "ui/vtx_button.h"

#include "ui/queued_call.h"
#include "ui/skin.h"

#include <QEnterEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QThread>

namespace vexlo {

CVtxButton::CVtxButton(QWidget *parent) : QAbstractButton(parent)
{
    // Hover is decided on pointer moves without a held button, as the skins
    // were made for; nothing but the face is painted.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
}

CVtxButton::~CVtxButton() = default;

// Reparents, places and shows the control; the show goes through showEvent, which picks the face
// again.
void CVtxButton::Create(QWidget *parent, const QRect &rect, int id)
{
    setParent(parent);
    setGeometry(rect);
    m_nControlId = id;
    show();
}

int CVtxButton::LoadButtonBitmap(const std::string &file, uint16_t style)
{
    ReleaseStateImages();
    m_phStateBitmaps.push_back(LoadSkinPixmap(file));
    // A failure returns before the style, the loaded flag or the face change.
    if (m_phStateBitmaps.front().isNull())
        return 0;
    m_wStyle = style;
    // The count stays 0 although the image sits in the state vector, so SetState answers -1 and
    // NextState does nothing in this form.
    m_wStateCount = 0;
    m_bLoaded = true;
    m_shownFace = DrawItemFace();
    update();
    return 1;
}

int CVtxButton::LoadButtonBitmap(uint16_t count, const StatePair *pairs, uint16_t style)
{
    ReleaseStateImages();
    // Both vectors are sized before loading, so entries after a failure stay null pixmaps, and
    // FacePixmap draws nothing for them.
    m_phStateBitmaps.resize(count);
    m_phHoverBitmaps.resize(count);
    // A state left at or above the new count would index past the images.
    if (m_wState.load() >= count)
        m_wState = 0;
    // The count is set even when a load fails. For example, with count 3 and pairs[1].state
    // unreadable, entry 0 holds both images, entry 1 stays null, the loop stops, and 0 is returned
    // with the style unchanged.
    m_wStateCount = count;
    int result = 1;
    for (uint16_t i = 0; i < count && result; ++i) {
        m_phStateBitmaps[i] = LoadSkinPixmap(pairs[i].state);
        if (m_phStateBitmaps[i].isNull()) {
            result = 0;
            break;
        }
        m_phHoverBitmaps[i] = LoadSkinPixmap(pairs[i].hover);
        if (m_phHoverBitmaps[i].isNull())
            result = 0;
    }
    if (result) {
        m_wStyle = style;
        m_bLoaded = true;
    }
    // The face is picked again on failure too, so the next paint uses whatever images were loaded.
    m_shownFace = DrawItemFace();
    update();
    return result;
}

int CVtxButton::LoadButtonBitmap(const std::string &flat, const std::string &focus, const std::string &selected,
                                 uint16_t style)
{
    // All three are cleared first, so a failed call leaves no face from an earlier load.
    m_hFlatBitmap = QPixmap();
    m_hFocusBitmap = QPixmap();
    m_hSelectedBitmap = QPixmap();
    int result = 0;
    m_hFlatBitmap = LoadSkinPixmap(flat);
    if (!m_hFlatBitmap.isNull()) {
        m_hFocusBitmap = LoadSkinPixmap(focus);
        if (!m_hFocusBitmap.isNull()) {
            m_hSelectedBitmap = LoadSkinPixmap(selected);
            result = m_hSelectedBitmap.isNull() ? 0 : 1;
        }
    }
    if (result) {
        m_wStyle = style;
        m_bLoaded = true;
    }
    m_shownFace = DrawItemFace();
    update();
    return result;
}

// For example, with 4 states: at state 0, SetState(-1) returns 3, and at state 2 it returns 1.
// SetState(7) keeps the state but still shows the state face and returns 1.
int CVtxButton::SetState(int n)
{
    const int count = m_wStateCount.load();
    if (n == -1) {
        const int state = m_wState.load();
        return state == 0 ? count - 1 : state - 1;
    }
    if (n >= 0 && n < count)
        m_wState = static_cast<uint16_t>(n);
    if (count == 0)
        return -1;
    ShowFace(Face::State);
    return 1;
}

int CVtxButton::NextState()
{
    const int count = m_wStateCount.load();
    if (count == 0)
        return 0;
    const int next = m_wState.load() + 1;
    // Wraps: with 3 states, state 2 gives next = 3, which is not below 3, so the state becomes 0.
    m_wState = static_cast<uint16_t>(next < count ? next : 0);
    ShowFace(Face::State);
    return 1;
}

int CVtxButton::ToggleUpDown()
{
    // Press and release call this for the push styles, so pressing shows the selected face and
    // letting go shows the flat one.
    m_bUp = !m_bUp;
    ShowFace(m_bUp ? Face::Flat : Face::Selected);
    return 1;
}

QSize CVtxButton::sizeHint() const
{
    // The size of the face a system repaint would show; 16x16 when that face has no image.
    if (const QPixmap *face = FacePixmap(DrawItemFace()))
        return face->size();
    return QSize(16, 16);
}

CVtxButton::Face CVtxButton::DrawItemFace() const
{
    // The order of these tests matters. Single wins, push styles follow m_bUp, and the two state
    // styles show the state image. Everything else, including VTXBS_HOVER and style 0, falls back
    // to flat or selected by m_bUp.
    if (m_wStyle == VTXBS_SINGLE)
        return Face::State;
    if (m_wStyle == VTXBS_PUSH || m_wStyle == VTXBS_PUSH_HOVER)
        return m_bUp ? Face::Flat : Face::Selected;
    if (HasStateStyle())
        return Face::State;
    return m_bUp ? Face::Flat : Face::Selected;
}

const QPixmap *CVtxButton::FacePixmap(Face face) const
{
    const QPixmap *pixmap = nullptr;
    // The single-image form keeps its image as state image 0. A state out of
    // range after a reload draws state 0.
    auto indexed = [this](const std::vector<QPixmap> &images) -> const QPixmap * {
        if (images.empty())
            return nullptr;
        size_t index = m_wStyle == VTXBS_SINGLE ? 0 : m_wState.load();
        if (index >= images.size())
            index = 0;
        return &images[index];
    };
    switch (face) {
    case Face::None:
        break;
    case Face::Flat:
        pixmap = &m_hFlatBitmap;
        break;
    case Face::Focus:
        pixmap = &m_hFocusBitmap;
        break;
    case Face::Selected:
        pixmap = &m_hSelectedBitmap;
        break;
    case Face::State:
        pixmap = indexed(m_phStateBitmaps);
        break;
    case Face::Hover:
        pixmap = indexed(m_phHoverBitmaps);
        break;
    }
    // A face that was never loaded draws nothing: the owner's background stays.
    return pixmap && !pixmap->isNull() ? pixmap : nullptr;
}

void CVtxButton::ShowFace(Face face)
{
    if (QThread::currentThread() == thread()) {
        m_shownFace = face;
        update();
        return;
    }
    // Worker threads (re-login, kernel messages) only ask; the UI thread draws.
    PostQueued(this, [this, face] {
        m_shownFace = face;
        update();
    });
}

bool CVtxButton::HasHoverStyle() const
{
    // A mask test. VTXBS_PUSH_HOVER (0x20) passes, while VTXBS_PUSH (0x02) or VTXBS_SINGLE alone
    // never track hover.
    return (m_wStyle & (VTXBS_HOVER | VTXBS_STATES | VTXBS_STATES_HOVER | VTXBS_PUSH_HOVER)) != 0;
}

bool CVtxButton::HasStateStyle() const
{
    // Exact comparison, not a mask: only the two state styles count.
    return m_wStyle == VTXBS_STATES || m_wStyle == VTXBS_STATES_HOVER;
}

void CVtxButton::ReleaseStateImages()
{
    m_phStateBitmaps.clear();
    m_phHoverBitmaps.clear();
}

void CVtxButton::paintEvent(QPaintEvent *)
{
    if (const QPixmap *face = FacePixmap(m_shownFace)) {
        QPainter painter(this);
        painter.drawPixmap(0, 0, *face); // 1:1, clipped to the button
    }
    // The size check keeps the mark, inset by 1 and 2 pixels, a real rectangle. A 5x5 button gives
    // a 2x2 mark.
    if (m_bKeyboardFocus && hasFocus() && width() > 4 && height() > 4) {
        // White under black dots: seen on light and dark faces alike.
        QPainter painter(this);
        const QRect mark = rect().adjusted(1, 1, -2, -2);
        painter.setPen(QPen(Qt::white, 1));
        painter.drawRect(mark);
        painter.setPen(QPen(Qt::black, 1, Qt::DotLine));
        painter.drawRect(mark);
    }
}

void CVtxButton::keyPressEvent(QKeyEvent *event)
{
    // Any key press on the button turns the focus mark on.
    if (!m_bKeyboardFocus) {
        m_bKeyboardFocus = true;
        update();
    }
    // Auto-repeat is ignored, so holding Enter clicks once; Space is left to the base class.
    if (!event->isAutoRepeat() && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        click();
        event->accept();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void CVtxButton::focusInEvent(QFocusEvent *event)
{
    const Qt::FocusReason reason = event->reason();
    // Focus gained by a mouse click or programmatically shows no mark.
    m_bKeyboardFocus = reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason ||
                       reason == Qt::ShortcutFocusReason;
    update();
    QAbstractButton::focusInEvent(event);
}

void CVtxButton::focusOutEvent(QFocusEvent *event)
{
    m_bKeyboardFocus = false;
    update();
    QAbstractButton::focusOutEvent(event);
}

void CVtxButton::showEvent(QShowEvent *event)
{
    m_shownFace = DrawItemFace();
    QAbstractButton::showEvent(event);
}

void CVtxButton::changeEvent(QEvent *event)
{
    // Enabling or disabling repaints the face by the system's rule.
    if (event->type() == QEvent::EnabledChange) {
        m_shownFace = DrawItemFace();
        update();
    }
    QAbstractButton::changeEvent(event);
}

void CVtxButton::enterEvent(QEnterEvent *event)
{
    QAbstractButton::enterEvent(event);
    const QPoint p = event->position().toPoint();
    OnMouseMove(p.x(), p.y());
}

void CVtxButton::leaveEvent(QEvent *event)
{
    QAbstractButton::leaveEvent(event);
    OnMouseLeave();
}

void CVtxButton::mouseMoveEvent(QMouseEvent *event)
{
    QAbstractButton::mouseMoveEvent(event);
    const QPoint p = event->position().toPoint();
    OnMouseMove(p.x(), p.y());
}

void CVtxButton::OnMouseMove(int x, int y)
{
    // The tracking flag makes the hover face appear once per entry. The bounds check drops
    // positions on or past the edge: with width 40, x = 40 is rejected.
    if (m_bMouseTracking || !HasHoverStyle())
        return;
    if (x < 0 || x > width() - 1 || y < 0 || y > height() - 1)
        return;
    m_bMouseTracking = true;
    // State styles show the hover image of the current state; the three-image styles show the
    // focus face.
    ShowFace(HasStateStyle() ? Face::Hover : Face::Focus);
}

void CVtxButton::OnMouseLeave()
{
    if (!m_bMouseTracking || !HasHoverStyle())
        return;
    m_bMouseTracking = false;
    // A push button still held when the pointer leaves shows its flat face; the
    // next press and release make the faces agree again.
    ShowFace(HasStateStyle() ? Face::State : Face::Flat);
}

void CVtxButton::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        // A push style shows selected only when it is up, VTXBS_STATES advances its state, and
        // VTXBS_STATES_HOVER leaves the state to its owner.
        if (m_wStyle == VTXBS_PUSH || m_wStyle == VTXBS_PUSH_HOVER) {
            if (m_bUp)
                ToggleUpDown();
        } else if (m_wStyle == VTXBS_STATES) {
            NextState();
        }
    }
    QAbstractButton::mousePressEvent(event);
}

void CVtxButton::mouseReleaseEvent(QMouseEvent *event)
{
    // Letting go restores the flat face only when the press left the button down.
    if (event->button() == Qt::LeftButton && (m_wStyle == VTXBS_PUSH || m_wStyle == VTXBS_PUSH_HOVER) && !m_bUp)
        ToggleUpDown();
    QAbstractButton::mouseReleaseEvent(event);
}

} // namespace vexlo
