/*
 * Edits one channel's motion settings held in public members: LoadControls copies them into the
 * controls and accept copies them back. MotionGridView paints the dialog's last picture with the
 * marks and passes mouse events to the dialog's MotionMouseModel together with the grid,
 * repainting whenever the model reports a change. OnSetup lays out the picture area once and
 * starts the frame worker; each picture reaches OnPicture on the UI thread. Both done and the
 * destructor stop the worker, so no picture arrives after the dialog has closed.
 */
#include "setup/motion_area_dialog.h"

#include "setup_core/dvr_channel_rows.h"
#include "ui/client_font.h"
#include "ui/qt_text.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>

#include <utility>

namespace vexlo {

namespace {

MotionPoint PointOf(const QMouseEvent *event)
{
    // Qt gives the position in floating point; toPoint rounds it to whole pixels for the model.
    const QPoint p = event->position().toPoint();
    return {p.x(), p.y()};
}

} // namespace

MotionGridView::MotionGridView(MotionAreaDialog &dialog, QWidget *parent) : QWidget(parent), m_dialog(dialog)
{
    setMouseTracking(true);
    // The fixed size comes from the grid, which the dialog builds from the video mode before it
    // creates this view.
    setFixedSize(sizeHint());
}

QSize MotionGridView::sizeHint() const
{
    return {kMotionViewWidth, m_dialog.m_Grid.ViewHeight()};
}

void MotionGridView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    // Until the first picture arrives the view stays black, and the mouse model is told no frame
    // is shown.
    if (m_dialog.m_bFrameShown)
        painter.drawImage(QRect(0, 0, kMotionViewWidth, m_dialog.m_Grid.ViewHeight()), m_dialog.DrawnView());
}

void MotionGridView::mousePressEvent(QMouseEvent *event)
{
    // Only the left button starts a selection. The model returns true when the marks changed and
    // need a repaint; the base handler runs in every case.
    if (event->button() == Qt::LeftButton && m_dialog.m_Mouse.ButtonDown(m_dialog.m_Grid, PointOf(event),
                                                                          m_dialog.m_bFrameShown))
        update();
    QWidget::mousePressEvent(event);
}

void MotionGridView::mouseMoveEvent(QMouseEvent *event)
{
    // Mouse tracking is on, so moves arrive with or without a button held; the model decides
    // whether they matter.
    if (m_dialog.m_Mouse.Move(m_dialog.m_Grid, PointOf(event), m_dialog.m_bFrameShown))
        update();
    QWidget::mouseMoveEvent(event);
}

void MotionGridView::mouseReleaseEvent(QMouseEvent *event)
{
    // The mask is passed on release because that is when the model applies the finished selection
    // to it.
    if (event->button() == Qt::LeftButton &&
        m_dialog.m_Mouse.ButtonUp(m_dialog.m_Grid, PointOf(event), m_dialog.m_bFrameShown, m_dialog.m_byMask))
        update();
    QWidget::mouseReleaseEvent(event);
}

void MotionGridView::leaveEvent(QEvent *event)
{
    // Leaving the picture is a move outside it.
    if (m_dialog.m_Mouse.Move(m_dialog.m_Grid, {-1, -1}, m_dialog.m_bFrameShown))
        update();
    QWidget::leaveEvent(event);
}

// The worker's int callback does nothing; each picture the thread reports goes to OnPicture.
MotionAreaDialog::MotionAreaDialog(QWidget *parent, bool alarmNoNc, uint8_t videoMode, FrameGrabSource *frames,
                                   float uiScale)
    : QDialog(parent), m_pFrameSource(frames), m_fUIScale(uiScale), m_Grid(MotionGridFor(videoMode)),
      m_Frames(Timing::MotionAreaStopWait, [](int) {}, [this](GrabbedPicture picture) { OnPicture(std::move(picture)); })
{
    setWindowTitle(QStringLiteral("Edit"));
    // Placed in the client's dialog units: a row of captions over a row of
    // controls; Setup opens the picture (its own size in pixels) below them
    // with the two mask buttons beside it.
    const float s = m_fUIScale;
    const auto label = [&](const char *text, int left, int width) {
        auto *l = new QLabel(QString::fromUtf8(text), this);
        l->setTextFormat(Qt::PlainText);
        PlaceDlu(l, left, 6, width, 8, s);
    };
    label("NO.", 6, 13);
    label("DETECT", 22, 31);
    label("AREA", 57, 45);
    label("LS", 106, 23);
    label("SS", 132, 23);
    label("TS", 158, 23);
    label("RE", 185, 23);
    label("ALARM", 211, 34);
    m_pNo = new QLabel(this);
    m_pNo->setTextFormat(Qt::PlainText);
    PlaceDlu(m_pNo, 6, 18, 13, 12, s);
    m_pDetect = new QComboBox(this);
    m_pDetect->addItems({QStringLiteral("OFF"), QStringLiteral("ON")});
    PlaceDlu(m_pDetect, 22, 18, 31, 12, s);
    m_pSetup = new QPushButton(QStringLiteral("Setup"), this);
    PlaceDlu(m_pSetup, 57, 18, 45, 12, s);
    // Each edit keeps its own maximum; the lambda captures the index and maximum by value so every
    // edit reports its own slot.
    const int maxima[4] = {kMotionLsMax, kMotionSsMax, kMotionTsMax, kMotionReMax};
    const int lefts[4] = {106, 132, 158, 185};
    for (int i = 0; i < 4; ++i) {
        QLineEdit *edit = new QLineEdit(this);
        edit->setAlignment(Qt::AlignCenter);
        PlaceDlu(edit, lefts[i], 18, 23, 12, s);
        m_pNumbers[static_cast<size_t>(i)] = edit;
        connect(edit, &QLineEdit::textEdited, this, [this, i, max = maxima[i]] { OnNumberEdited(i, max); });
    }
    m_pAlarm = new QComboBox(this);
    // alarmNoNc picks the caption pair; OFF is always the third entry, at index 2.
    for (const std::string_view text : {alarmNoNc ? "N.O." : "LOW", alarmNoNc ? "N.C." : "HIGH", "OFF"})
        m_pAlarm->addItem(ToQString(text));
    PlaceDlu(m_pAlarm, 211, 18, 34, 12, s);
    m_pOk = new QPushButton(QStringLiteral("OK"), this);
    m_pOk->setDefault(true);
    PlaceDlu(m_pOk, 249, 18, 45, 12, s);
    // The dialog starts as just the two rows; PlaceEditingPart grows it when Setup is pressed.
    setFixedSize(DialogUnitRect(0, 0, 301, 37, s).size());

    m_pView = new MotionGridView(*this, this);
    // The view and the mask buttons stay hidden until Setup places them.
    m_pView->hide();
    m_pSelectAll = new QPushButton(QStringLiteral("( + )\nSELECT\nALL"), this);
    m_pClearAll = new QPushButton(QStringLiteral("( - )\nCLEAR\nALL"), this);
    for (QPushButton *b : {m_pSelectAll, m_pClearAll})
        b->hide();

    connect(m_pSetup, &QPushButton::clicked, this, [this] { OnSetup(); });
    connect(m_pSelectAll, &QPushButton::clicked, this, [this] { OnSelectAll(); });
    connect(m_pClearAll, &QPushButton::clicked, this, [this] { OnClearAll(); });
    connect(m_pOk, &QPushButton::clicked, this, [this] { accept(); });
}

MotionAreaDialog::~MotionAreaDialog()
{
    StopFrames();
}

void MotionAreaDialog::LoadControls()
{
    m_pNo->setText(ToQString(m_strNo));
    // An index outside the combo's items selects nothing (-1); e.g. m_iDetect = 2 with two items
    // gives -1.
    m_pDetect->setCurrentIndex(m_iDetect >= 0 && m_iDetect < m_pDetect->count() ? m_iDetect : -1);
    m_pAlarm->setCurrentIndex(m_iAlarmInput >= 0 && m_iAlarmInput < m_pAlarm->count() ? m_iAlarmInput : -1);
    const int32_t values[4] = {m_iLS, m_iSS, m_iTS, m_iRE};
    for (size_t i = 0; i < 4; ++i)
        m_pNumbers[i]->setText(QString::number(values[i]));
}

void MotionAreaDialog::OnSetup()
{
    // The button is disabled before anything else, so the picture area is placed once even when
    // there is no frame source.
    m_pSetup->setEnabled(false); // once per dialog
    PlaceEditingPart();
    if (!m_pFrameSource)
        return;
    FrameGrabSource *source = m_pFrameSource;
    // The thread captures the source pointer, not the dialog. NextPicture waits with the stop
    // token, and an empty optional ends the loop; pictures with no pixels are skipped and the
    // others are reduced before being reported.
    m_Frames.Start("MotionAreaFrame", [source](std::stop_token stop, const auto &report) {
        while (!stop.stop_requested()) {
            std::optional<GrabbedPicture> picture = source->NextPicture(stop);
            if (!picture)
                break;
            if (!picture->bgr.empty())
                report(ScaleForMotionEditor(*picture));
        }
        return 0;
    });
}

void MotionAreaDialog::PlaceEditingPart()
{
    // The dialog keeps its width and grows by the picture's height and 20
    // pixels, or down to the keys where they reach lower; the picture and the
    // two buttons stand where the placement puts them, for the picture the
    // drawer draws at this moment.
    const PictureSize drawn = m_pFrameSource ? m_pFrameSource->DrawnSize() : PictureSize{};
    const MotionEditorPlacement placement =
        PlaceMotionEditor(width(), ExpectedMotionFrame(drawn, m_Grid), m_fUIScale);
    setFixedSize(width(), MotionEditorHeight(height(), m_Grid, placement));
    m_pView->move(placement.view.x, placement.view.y);
    const auto place = [](QPushButton *button, const MotionRect &r) {
        button->setGeometry(r.left, r.top, r.width, r.height);
        button->show();
    };
    place(m_pSelectAll, placement.selectAll);
    place(m_pClearAll, placement.clearAll);
    m_pView->show();
}

void MotionAreaDialog::OnPicture(GrabbedPicture picture)
{
    // Runs on the UI thread, so the picture is replaced between paints. From now on the mouse
    // model is told a frame is shown.
    m_Picture = std::move(picture);
    m_bFrameShown = true;
    m_pView->update();
}

void MotionAreaDialog::OnSelectAll()
{
    m_byMask = kMotionAllWatched;
    m_pView->update();
}

void MotionAreaDialog::OnClearAll()
{
    m_byMask = MotionAllExcluded();
    m_pView->update();
}

void MotionAreaDialog::OnNumberEdited(int i, int max)
{
    QLineEdit *edit = m_pNumbers[static_cast<size_t>(i)];
    // When ClampedDigits gives no value, the member and the edit stay as they are. Otherwise the
    // member takes the value and the edit is rewritten only when its text differs, so matching
    // text is not set again.
    const std::optional<int32_t> value = ClampedDigits(edit->text().toStdString(), max);
    if (!value)
        return;
    int32_t *members[4] = {&m_iLS, &m_iSS, &m_iTS, &m_iRE};
    *members[i] = *value;
    const QString text = QString::number(*value);
    if (edit->text() != text)
        edit->setText(text);
}

QImage MotionAreaDialog::DrawnView() const
{
    // With no picture, or one with no size, an empty image is returned.
    if (!m_bFrameShown || m_Picture.width <= 0 || m_Picture.height <= 0)
        return {};
    const GrabbedPicture drawn = DrawMotionMarks(m_Picture, m_byMask, m_Mouse.Selection());
    // This QImage only wraps the bytes of the local drawn; mirrored() makes its own copy, flipping
    // the bottom-up rows, before drawn goes away.
    const QImage bottomUp(drawn.bgr.data(), drawn.width, drawn.height, drawn.width * 3, QImage::Format_BGR888);
    return bottomUp.mirrored().scaled(kMotionViewWidth, m_Grid.ViewHeight());
}

void MotionAreaDialog::accept()
{
    // A combo with nothing selected gives -1.
    m_iDetect = m_pDetect->currentIndex();
    m_iAlarmInput = m_pAlarm->currentIndex();
    // The edits hold what the user's changes were clamped to, or the stored
    // byte as it came; one left empty keeps the number it was handed.
    int32_t *members[4] = {&m_iLS, &m_iSS, &m_iTS, &m_iRE};
    // Every number is bounded by 255 here; while typing, each edit is bounded by its own maximum.
    for (size_t i = 0; i < 4; ++i)
        if (const std::optional<int32_t> value = ClampedDigits(m_pNumbers[i]->text().toStdString(), 255))
            *members[i] = *value;
    QDialog::accept();
}

void MotionAreaDialog::done(int result)
{
    // accept and reject both end in done, so the frame thread is stopped and joined before the
    // dialog closes by either path.
    StopFrames();
    QDialog::done(result);
}

void MotionAreaDialog::StopFrames()
{
    m_Frames.Stop();
}

} // namespace vexlo
