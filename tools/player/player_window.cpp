/*
 * Plays a recording by scanning the file into a frame index (CMediaScanner) and decoding one
 * frame's JPEG at a time into the picture view. ReadMore feeds new bytes to the scanner and
 * ShowFrame reads and decodes one frame. A single-shot timer chains NextFrame and ScheduleNext at
 * the gaps between the frames' play times. While a download is followed, a poll timer and the
 * link's records call ReadMore, every read takes the lock file named by the link, and
 * StopFollowing ends the follow. UpdateControls brings the button, slider and status line in step
 * after each change.
 */
#include "player_window.h"

#include "core/app_state.h"
#include "liveview/frame_drawer.h"
#include "platform/file_lock.h"
#include "platform/timings.h"
#include "ui/qt_text.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLocalSocket>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QSlider>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace vexlo::player {

// Draws the latest picture scaled into the widget, keeping its proportions.
class CPictureView final : public QWidget {
public:
    explicit CPictureView(QWidget *parent)
        : QWidget(parent)
    {
        setMinimumSize(352, 240);
        // The paint event fills its whole rect, so Qt need not clear the background first.
        setAttribute(Qt::WA_OpaquePaintEvent);
    }
    void SetPicture(QImage picture)
    {
        // The window is refitted only when the display size changes, so same-sized pictures never
        // resize it; the first picture is compared with the empty image's size.
        const QSize display = PlayerDisplaySize(picture.size());
        if (display != PlayerDisplaySize(m_picture.size()))
            FitWindowTo(display);
        m_picture = std::move(picture);
        update();
    }
    const QImage &Picture() const { return m_picture; }
    // The layout sizes the view from the latest picture's display size, not from the minimum.
    QSize sizeHint() const override { return m_hint; }
    QRect Target() const
    {
        if (m_picture.isNull())
            return QRect();
        // A display size of 704 x 480 in an 800 x 600 view scales to 800 x 545 and is placed 27
        // pixels down, centred.
        const QSize size = PlayerDisplaySize(m_picture.size()).scaled(this->size(), Qt::KeepAspectRatio);
        return QRect(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::black);
        if (!m_picture.isNull())
            painter.drawImage(Target(), m_picture);
    }

private:
    // A picture of a new display size: the window grows or shrinks so that the
    // view shows it at that size, as far as the screen's work area allows.
    void FitWindowTo(const QSize &display)
    {
        m_hint = display;
        // The hint changes first, and updateGeometry plus activate let the top window's sizeHint
        // include it before it is bounded by the screen's work area.
        updateGeometry();
        QWidget *top = window();
        if (top->layout())
            top->layout()->activate();
        QSize wanted = top->sizeHint();
        if (const QScreen *screen = top->screen())
            wanted = wanted.boundedTo(screen->availableGeometry().size());
        top->resize(wanted);
    }

    QSize m_hint{704, 480}; // the display size of the latest picture
    QImage m_picture;
};

QSize PlayerDisplaySize(const QSize &picture)
{
    // The same rule as the live view's. The player does not know the recording
    // device's family, so it takes the rule of the families that double.
    if (DrawsFieldDoubled(picture.width(), picture.height(), false))
        return QSize(picture.width(), 2 * picture.height());
    return picture;
}

namespace {

// A position of the playback as minutes and seconds ("mm:ss"; hours add minutes).
QString Clock(uint64_t ms)
{
    // Minutes are not wrapped at 60: 3 725 000 ms is 3725 s, shown as "62:05".
    const uint64_t seconds = ms / 1000;
    return QStringLiteral("%1:%2").arg(seconds / 60, 2, 10, QLatin1Char('0')).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

} // namespace

CPlayerWindow::CPlayerWindow(PlayerOptions options, QWidget *parent)
    : QWidget(parent)
    , m_options(std::move(options))
    , m_pixels(new uint8_t[kImageSlotBytes])
{
    setWindowTitle(QStringLiteral("VideoPlayer"));
    m_view = new CPictureView(this);
    m_playButton = new QPushButton(QStringLiteral("Play"), this);
    m_slider = new QSlider(Qt::Horizontal, this);
    m_status = new QLabel(this);
    m_status->setTextFormat(Qt::PlainText);
    auto *controls = new QHBoxLayout;
    controls->addWidget(m_playButton);
    controls->addWidget(m_slider, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_view, 1);
    layout->addLayout(controls);
    layout->addWidget(m_status);

    m_frameTimer = new QTimer(this);
    // Single-shot, because each frame's gap differs: ScheduleNext arms it anew after every
    // picture.
    m_frameTimer->setSingleShot(true);
    m_frameTimer->setTimerType(Qt::PreciseTimer);
    connect(m_frameTimer, &QTimer::timeout, this, [this] { NextFrame(); });
    m_followTimer = new QTimer(this);
    connect(m_followTimer, &QTimer::timeout, this, [this] { ReadMore(); });
    connect(m_playButton, &QPushButton::clicked, this, [this] { m_bPlaying ? Pause() : Play(); });
    // Only the user's drags seek, since sliderMoved is not sent for setValue.
    connect(m_slider, &QSlider::sliderMoved, this, [this](int value) { SeekTo(value); });
    // The keys belong to the window: the button and the slider take no focus,
    // so Space and the arrows never reach them instead.
    m_playButton->setFocusPolicy(Qt::NoFocus);
    m_slider->setFocusPolicy(Qt::NoFocus);
    setFocusPolicy(Qt::StrongFocus);
    resize(720, 560);
}

CPlayerWindow::~CPlayerWindow() = default;

bool CPlayerWindow::Open(std::string &error)
{
    // The decoder is checked before the file, so a failed start gives its own message.
    if (!m_decoder.IsValid()) {
        error = "The picture decoder could not be started.";
        return false;
    }
    // Set before OpenFile, which accepts a still-empty file only while following.
    m_bFollowing = m_options.dynamicLoad;
    if (!OpenFile(m_options.file, error))
        return false;
    if (m_bFollowing) {
        m_followTimer->start(static_cast<int>(Ms(Timing::PlayerFollowPoll)));
        if (!m_options.linkSocket.empty())
            ConnectLink();
    }
    return true;
}

bool CPlayerWindow::OpenFile(const std::string &path, std::string &error)
{
    // The old file's pending frame timer stops first, so that NextFrame cannot step through the
    // new file's frame list with the old position.
    m_frameTimer->stop();
    m_strPath = path;
    m_scanner = std::make_unique<CMediaScanner>();
    m_iFrame = -1;
    m_fd.Reset(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!m_fd) {
        error = path + ": " + std::strerror(errno);
        return false;
    }
    ReadMore();
    // A finished file must already be a known kind with at least one frame; a followed file may
    // still be empty, but bytes the scanner rejects refuse it in both cases.
    if (!m_bFollowing
        && (m_scanner->Unreadable() || m_scanner->Kind() == MediaKind::Unknown
            || m_scanner->Frames().empty())) {
        error = path + ": not a recording or backup file this player can read.";
        return false;
    }
    if (m_scanner->Unreadable()) {
        error = path + ": not a recording or backup file this player can read.";
        return false;
    }
    if (!m_scanner->Frames().empty())
        ShowFrame(0);
    UpdateControls();
    // The file's name, as players show it.
    setWindowTitle(QFileInfo(ToQString(path)).fileName() + QStringLiteral(" - VideoPlayer"));
    return true;
}

// Reads what the file has gained since the last read, under the shared lock
// while a download writes it (a busy lock: the next poll tries again).
void CPlayerWindow::ReadMore()
{
    if (!m_fd || !m_scanner)
        return;
    FileLock lock;
    // Without a lock path (no LOCK record yet) the file is read without a lock.
    if (!m_strLockPath.empty() && lock.TryAcquire(m_strLockPath) != LockResult::Locked)
        return;
    char buffer[65536];
    for (;;) {
        // Reading at BytesFed resumes where the scanner stopped, so no byte is fed twice; pread
        // leaves the descriptor's offset alone for ShowFrame's reads.
        const ssize_t n
            = ::pread(m_fd.Get(), buffer, sizeof buffer, static_cast<off_t>(m_scanner->BytesFed()));
        if (n < 0 && errno == EINTR)
            continue;
        // Zero is the current end of the file; a growing file is read again on the next poll.
        if (n <= 0)
            break;
        m_scanner->Feed(buffer, static_cast<size_t>(n));
        if (m_scanner->Unreadable() || m_scanner->Ended())
            break;
    }
    // Released before ShowFrame below, which takes its own lock.
    lock.Release();
    if (m_scanner->Unreadable() && m_bFollowing)
        StopFollowing(QStringLiteral("The file cannot be played."));
    // The first frames to arrive are shown, and while following, playback starts by itself.
    if (m_iFrame < 0 && !m_scanner->Frames().empty()) {
        ShowFrame(0);
        if (m_bFollowing)
            Play();
    }
    // A playback that ran out of frames while following resumes once at least one more frame has
    // arrived.
    if (m_bWaitingForFrames && m_iFrame + 1 < FrameCount()) {
        m_bWaitingForFrames = false;
        ScheduleNext();
    }
    UpdateControls();
}

bool CPlayerWindow::ShowFrame(int index)
{
    const std::vector<MediaFrame> &frames = m_scanner->Frames();
    if (index < 0 || index >= static_cast<int>(frames.size()))
        return false;
    const MediaFrame &f = frames[static_cast<size_t>(index)];
    m_jpeg.resize(f.size);
    {
        FileLock lock;
        // A busy lock returns false with the position unchanged; NextFrame then retries after 10
        // ms.
        if (!m_strLockPath.empty() && lock.TryAcquire(m_strLockPath) != LockResult::Locked)
            return false;
        // A short read also returns false, for example a frame whose bytes are not all on disk.
        if (::pread(m_fd.Get(), m_jpeg.data(), f.size, static_cast<off_t>(f.offset))
            != static_cast<ssize_t>(f.size))
            return false;
    }
    uint16_t width = 0, height = 0;
    // The position moves even when decoding fails, so a damaged frame is passed over and the
    // previous picture stays.
    m_iFrame = index;
    if (DecodeJpegBuffer(m_decoder, reinterpret_cast<const uint8_t *>(m_jpeg.data()), f.size, m_pixels.get(),
            kImageSlotBytes, width, height)
        == 1) {
        // The live path's form: 4-byte pixels, rows top-down.
        const QImage rows(m_pixels.get(), width, height, width * 4, QImage::Format_RGB32);
        // copy() detaches the image from m_pixels, which the next decode overwrites.
        m_view->SetPicture(rows.copy());
    }
    return true;
}

void CPlayerWindow::Play()
{
    if (FrameCount() == 0) {
        m_bPlaying = true; // starts with the first picture that arrives
        UpdateControls();
        return;
    }
    // At the end of a finished file Play starts again from frame 0; a followed file waits at its
    // end instead.
    if (m_iFrame + 1 >= FrameCount() && !m_bFollowing)
        ShowFrame(0); // from the start again
    m_bPlaying = true;
    ScheduleNext();
    UpdateControls();
}

void CPlayerWindow::Pause()
{
    m_bPlaying = false;
    m_bWaitingForFrames = false;
    m_frameTimer->stop();
    UpdateControls();
}

void CPlayerWindow::SeekTo(int frame)
{
    // With 50 frames, SeekTo(60) shows frame 49 and SeekTo(-1) frame 0; with no frames,
    // ShowFrame(0) returns false and nothing changes.
    ShowFrame(std::clamp(frame, 0, std::max(FrameCount() - 1, 0)));
    if (m_bPlaying)
        ScheduleNext();
    UpdateControls();
}

void CPlayerWindow::ScheduleNext()
{
    if (!m_bPlaying)
        return;
    const std::vector<MediaFrame> &frames = m_scanner->Frames();
    if (m_iFrame + 1 >= static_cast<int>(frames.size())) {
        if (m_bFollowing)
            m_bWaitingForFrames = true; // more may come
        else
            Pause();
        return;
    }
    // The wait is the next frame's play time minus the current one's: frames at 1000 and 1040 ms
    // give 40 ms. Before any frame is shown, the first comes at once.
    const int gap = m_iFrame < 0
        ? 0
        : static_cast<int>(frames[static_cast<size_t>(m_iFrame + 1)].playMs - frames[static_cast<size_t>(m_iFrame)].playMs);
    m_frameTimer->start(gap);
}

void CPlayerWindow::NextFrame()
{
    if (!m_bPlaying)
        return;
    if (!ShowFrame(m_iFrame + 1)) {
        m_frameTimer->start(10); // the lock was busy: try again soon
        return;
    }
    ScheduleNext();
    UpdateControls();
}

void CPlayerWindow::keyPressEvent(QKeyEvent *event)
{
    const bool control = event->modifiers() & Qt::ControlModifier;
    switch (event->key()) {
    case Qt::Key_Escape:
        close();
        return;
    case Qt::Key_Q:
    case Qt::Key_W:
        if (control) {
            close();
            return;
        }
        break;
    case Qt::Key_Space:
        m_bPlaying ? Pause() : Play();
        return;
    case Qt::Key_Left:
    case Qt::Key_Right:
        // One picture back or on, paused.
        Pause();
        // Left on frame 0 stays at 0 through SeekTo's clamp.
        SeekTo(m_iFrame + (event->key() == Qt::Key_Right ? 1 : -1));
        return;
    case Qt::Key_Up:
    case Qt::Key_Down:
        SeekBy(event->key() == Qt::Key_Up ? kSeekStepMs : -kSeekStepMs);
        return;
    default:
        break;
    }
    QWidget::keyPressEvent(event);
}

void CPlayerWindow::SeekBy(int64_t ms)
{
    if (FrameCount() == 0)
        return;
    const std::vector<MediaFrame> &frames = m_scanner->Frames();
    // Before any frame is shown, the seek counts from 0 ms.
    const int64_t now = m_iFrame >= 0 ? static_cast<int64_t>(frames[static_cast<size_t>(m_iFrame)].playMs) : 0;
    // Clamped at 0 before the conversion, so seeking back 10 s from 4 s lands on the first frame.
    const uint64_t target = static_cast<uint64_t>(std::max<int64_t>(now + ms, 0));
    // The first picture at or after the target; the last when the target lies beyond.
    const auto it = std::lower_bound(frames.begin(), frames.end(), target,
        [](const MediaFrame &f, uint64_t t) { return f.playMs < t; });
    // A target beyond the last frame gives end(), index size(), which SeekTo clamps to the last
    // frame.
    SeekTo(static_cast<int>(it - frames.begin()));
}

int CPlayerWindow::FrameCount() const
{
    return m_scanner ? static_cast<int>(m_scanner->Frames().size()) : 0;
}

QImage CPlayerWindow::Picture() const
{
    return m_view->Picture();
}

QRect CPlayerWindow::PictureRect() const
{
    return m_view->Target();
}

QString CPlayerWindow::StatusText() const
{
    return m_status->text();
}

void CPlayerWindow::UpdateControls()
{
    m_playButton->setText(m_bPlaying ? QStringLiteral("Pause") : QStringLiteral("Play"));
    // Blocks the slider's signals so that the range and value set here do not seek.
    const QSignalBlocker block(m_slider);
    m_slider->setRange(0, std::max(FrameCount() - 1, 0));
    m_slider->setValue(std::max(m_iFrame, 0));
    // A message set by StopFollowing (property "frames" false) is kept; only an empty line or a
    // clock line is rewritten, e.g. "00:12 / 01:30 (downloading)".
    if (m_status->text().isEmpty() || m_status->property("frames").toBool()) {
        const std::vector<MediaFrame> empty;
        const std::vector<MediaFrame> &frames = m_scanner ? m_scanner->Frames() : empty;
        const uint64_t at = m_iFrame >= 0 ? frames[static_cast<size_t>(m_iFrame)].playMs : 0;
        // The length is the last frame's play time.
        const uint64_t length = frames.empty() ? 0 : frames.back().playMs;
        m_status->setText(QStringLiteral("%1 / %2%3")
                              .arg(Clock(at), Clock(length))
                              .arg(m_bFollowing ? QStringLiteral(" (downloading)") : QString()));
        m_status->setProperty("frames", true);
    }
}

void CPlayerWindow::StopFollowing(const QString &status)
{
    m_bFollowing = false;
    m_followTimer->stop();
    // A playback waiting at the end for more frames can now get none, so it pauses.
    if (m_bWaitingForFrames)
        Pause();
    // An empty status leaves the clock line, which then only loses " (downloading)".
    if (!status.isEmpty()) {
        m_status->setProperty("frames", false);
        m_status->setText(status);
    }
    UpdateControls();
}

void CPlayerWindow::ConnectLink()
{
    m_link = new QLocalSocket(this);
    connect(m_link, &QLocalSocket::connected, this,
        [this] { SendRecord(BuildLinkRecord(LinkType::Hello, static_cast<uint64_t>(::getpid()))); });
    connect(m_link, &QLocalSocket::readyRead, this, [this] { OnLinkData(); });
    connect(m_link, &QLocalSocket::disconnected, this, [this] {
        // A closed link reads the last bytes once, then ends the follow.
        if (m_bFollowing) {
            ReadMore();
            StopFollowing({});
        }
    });
    m_link->connectToServer(ToQString(m_options.linkSocket));
}

void CPlayerWindow::SendRecord(const std::string &bytes)
{
    if (m_link && m_link->state() == QLocalSocket::ConnectedState)
        m_link->write(bytes.data(), static_cast<qint64>(bytes.size()));
}

void CPlayerWindow::OnLinkData()
{
    const QByteArray bytes = m_link->readAll();
    m_linkStream.Append(bytes.constData(), static_cast<size_t>(bytes.size()));
    LinkRecord record;
    LinkParse parsed;
    // Records are handled while Next returns Ok; any other result ends the loop, and only Bad
    // drops the link.
    while ((parsed = m_linkStream.Next(record)) == LinkParse::Ok)
        HandleRecord(record);
    if (parsed == LinkParse::Bad) {
        m_link->abort();
        StopFollowing({});
    }
}

void CPlayerWindow::HandleRecord(const LinkRecord &record)
{
    ++m_iLinkRecords;
    switch (record.type) {
    case LinkType::Lock:
        // Every later read in ReadMore and ShowFrame takes this lock file.
        m_strLockPath = record.path;
        break;
    case LinkType::Path: {
        // A new download for this player: play its file from the start.
        std::string error;
        m_bFollowing = true;
        // Playback stops here; ReadMore starts it again with the first frame of the new file.
        m_bPlaying = false;
        if (!OpenFile(record.path, error)) {
            StopFollowing(ToQString(error));
            break;
        }
        // Lets the clock line replace an earlier error message.
        m_status->setProperty("frames", true);
        // The poll restarts, since StopFollowing may have stopped it for the previous download.
        m_followTimer->start(static_cast<int>(Ms(Timing::PlayerFollowPoll)));
        break;
    }
    case LinkType::Start:
        m_bFollowing = true;
        // START is answered with an ACK carrying the report step from the options.
        SendRecord(BuildLinkRecord(LinkType::Ack, m_options.reportStepKb));
        break;
    case LinkType::Data:
        ReadMore();
        break;
    case LinkType::Done:
        ReadMore();
        // A value of 0 ends the follow quietly; any other value reports an incomplete download.
        StopFollowing(
            record.value == 0 ? QString() : QStringLiteral("The download ended before all data came."));
        break;
    case LinkType::Error:
        ReadMore();
        StopFollowing(record.value == kLinkFileError
                ? QStringLiteral("The download could not write its file.")
                : QStringLiteral("The download failed."));
        break;
    default:
        break;
    }
}

} // namespace vexlo::player
