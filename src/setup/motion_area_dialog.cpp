#include "setup/motion_area_dialog.h"

#include "setup_core/dvr_channel_rows.h"
#include "ui/qt_text.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include <utility>

namespace vexlo {

namespace {

MotionPoint PointOf(const QMouseEvent *event)
{
    const QPoint p = event->position().toPoint();
    return {p.x(), p.y()};
}

} // namespace

MotionGridView::MotionGridView(MotionAreaDialog &dialog, QWidget *parent) : QWidget(parent), m_dialog(dialog)
{
    setMouseTracking(true);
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
    if (m_dialog.m_bFrameShown)
        painter.drawImage(QRect(0, 0, kMotionViewWidth, m_dialog.m_Grid.ViewHeight()), m_dialog.DrawnView());
}

void MotionGridView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && m_dialog.m_Mouse.ButtonDown(m_dialog.m_Grid, PointOf(event),
                                                                          m_dialog.m_bFrameShown))
        update();
    QWidget::mousePressEvent(event);
}

void MotionGridView::mouseMoveEvent(QMouseEvent *event)
{
    if (m_dialog.m_Mouse.Move(m_dialog.m_Grid, PointOf(event), m_dialog.m_bFrameShown))
        update();
    QWidget::mouseMoveEvent(event);
}

void MotionGridView::mouseReleaseEvent(QMouseEvent *event)
{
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

MotionAreaDialog::MotionAreaDialog(QWidget *parent, bool alarmNoNc, uint8_t videoMode, FrameGrabSource *frames)
    : QDialog(parent), m_pFrameSource(frames), m_Grid(MotionGridFor(videoMode)),
      m_Frames(Timing::MotionAreaStopWait, [](int) {}, [this](GrabbedPicture picture) { OnPicture(std::move(picture)); })
{
    setWindowTitle(QStringLiteral("Edit"));
    auto *layout = new QVBoxLayout(this);
    auto *top = new QGridLayout;
    const auto label = [&](const char *text, int column) {
        auto *l = new QLabel(QString::fromUtf8(text), this);
        l->setTextFormat(Qt::PlainText);
        top->addWidget(l, 0, column);
    };
    label("NO.", 0);
    label("DETECT", 1);
    label("AREA", 2);
    label("LS", 3);
    label("SS", 4);
    label("TS", 5);
    label("RE", 6);
    label("ALARM", 7);
    m_pNo = new QLabel(this);
    m_pNo->setTextFormat(Qt::PlainText);
    top->addWidget(m_pNo, 1, 0);
    m_pDetect = new QComboBox(this);
    m_pDetect->addItems({QStringLiteral("OFF"), QStringLiteral("ON")});
    top->addWidget(m_pDetect, 1, 1);
    m_pSetup = new QPushButton(QStringLiteral("Setup"), this);
    top->addWidget(m_pSetup, 1, 2);
    const int maxima[4] = {kMotionLsMax, kMotionSsMax, kMotionTsMax, kMotionReMax};
    for (int i = 0; i < 4; ++i) {
        QLineEdit *edit = new QLineEdit(this);
        edit->setAlignment(Qt::AlignCenter);
        edit->setMaximumWidth(40);
        m_pNumbers[static_cast<size_t>(i)] = edit;
        top->addWidget(edit, 1, 3 + i);
        connect(edit, &QLineEdit::textEdited, this, [this, i, max = maxima[i]] { OnNumberEdited(i, max); });
    }
    m_pAlarm = new QComboBox(this);
    for (const std::string_view text : {alarmNoNc ? "N.O." : "LOW", alarmNoNc ? "N.C." : "HIGH", "OFF"})
        m_pAlarm->addItem(ToQString(text));
    top->addWidget(m_pAlarm, 1, 7);
    m_pOk = new QPushButton(QStringLiteral("OK"), this);
    m_pOk->setDefault(true);
    top->addWidget(m_pOk, 1, 8);
    layout->addLayout(top);

    auto *area = new QHBoxLayout;
    m_pView = new MotionGridView(*this, this);
    m_pView->hide();
    area->addWidget(m_pView);
    auto *buttons = new QVBoxLayout;
    m_pSelectAll = new QPushButton(QStringLiteral("( + )\nSELECT\nALL"), this);
    m_pClearAll = new QPushButton(QStringLiteral("( - )\nCLEAR\nALL"), this);
    for (QPushButton *b : {m_pSelectAll, m_pClearAll}) {
        b->setFixedSize(65, 60);
        b->hide();
        buttons->addWidget(b);
    }
    area->addLayout(buttons);
    layout->addLayout(area);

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
    m_pDetect->setCurrentIndex(m_iDetect >= 0 && m_iDetect < m_pDetect->count() ? m_iDetect : -1);
    m_pAlarm->setCurrentIndex(m_iAlarmInput >= 0 && m_iAlarmInput < m_pAlarm->count() ? m_iAlarmInput : -1);
    const int32_t values[4] = {m_iLS, m_iSS, m_iTS, m_iRE};
    for (size_t i = 0; i < 4; ++i)
        m_pNumbers[i]->setText(QString::number(values[i]));
}

void MotionAreaDialog::OnSetup()
{
    m_pSetup->setEnabled(false); // once per dialog
    m_pView->show();
    m_pSelectAll->show();
    m_pClearAll->show();
    adjustSize();
    if (!m_pFrameSource)
        return;
    FrameGrabSource *source = m_pFrameSource;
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

void MotionAreaDialog::OnPicture(GrabbedPicture picture)
{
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
    if (!m_bFrameShown || m_Picture.width <= 0 || m_Picture.height <= 0)
        return {};
    const GrabbedPicture drawn = DrawMotionMarks(m_Picture, m_byMask, m_Mouse.Selection());
    const QImage bottomUp(drawn.bgr.data(), drawn.width, drawn.height, drawn.width * 3, QImage::Format_BGR888);
    return bottomUp.mirrored().scaled(kMotionViewWidth, m_Grid.ViewHeight());
}

void MotionAreaDialog::accept()
{
    m_iDetect = m_pDetect->currentIndex();
    m_iAlarmInput = m_pAlarm->currentIndex();
    // The edits hold what the user's changes were clamped to, or the stored
    // byte as it came; one left empty keeps the number it was handed.
    int32_t *members[4] = {&m_iLS, &m_iSS, &m_iTS, &m_iRE};
    for (size_t i = 0; i < 4; ++i)
        if (const std::optional<int32_t> value = ClampedDigits(m_pNumbers[i]->text().toStdString(), 255))
            *members[i] = *value;
    QDialog::accept();
}

void MotionAreaDialog::done(int result)
{
    StopFrames();
    QDialog::done(result);
}

void MotionAreaDialog::StopFrames()
{
    m_Frames.Stop();
}

} // namespace vexlo
