// The player's window: the picture, a play/pause button, a position slider and
// a status line (the position and the length as mm:ss). It plays a recording
// or a backup file at the pace of the frames' time stamps. For play while
// downloading it connects to the client's link (hello, then
// LOCK/PATH/START/DATA/DONE/ERROR; ACK with its report step), follows the
// growing file and takes the shared lock file around every read.
//
// UI thread only: the link socket and the timers are Qt objects of this thread.
#pragma once

#include "media_scanner.h"

#include "backup/core/player_link_message.h"
#include "liveview/jpeg_codec.h"
#include "platform/handle.h"

#include <QImage>
#include <QWidget>

#include <memory>
#include <string>

class QKeyEvent;
class QLabel;
class QLocalSocket;
class QPushButton;
class QSlider;
class QTimer;

namespace vexlo::player {

class CPictureView;

// The size a picture is shown at: the live view's, where an interlaced field
// (640 columns or more) is drawn with its rows doubled.
QSize PlayerDisplaySize(const QSize &picture);

struct PlayerOptions {
    std::string file;
    bool dynamicLoad = false; // "DYNAMICLOAD=1": the file is still being downloaded
    std::string linkSocket; // the client's link (dynamic load only)
    uint32_t reportStepKb = 0; // the ACK's step (0: the client's default)
};

class CPlayerWindow final : public QWidget {
    Q_OBJECT

public:
    explicit CPlayerWindow(PlayerOptions options, QWidget *parent = nullptr);
    ~CPlayerWindow() override;

    // Opens the file and reads what is there. False (with the text in `error`)
    // when it cannot be played; a growing file may still be empty.
    bool Open(std::string &error);

    void Play();
    void Pause();
    bool IsPlaying() const { return m_bPlaying; }
    void SeekTo(int frame);
    // Moves the position by `ms` of the recording (back when negative).
    void SeekBy(int64_t ms);
    static constexpr int64_t kSeekStepMs = 10'000; // the Up and Down keys

    int FrameCount() const;
    int CurrentFrame() const { return m_iFrame; }
    bool Following() const { return m_bFollowing; }
    QImage Picture() const;
    // Where the picture is drawn in the view (its display size's proportions).
    QRect PictureRect() const;
    QString StatusText() const;
    // Records the link has taken (for tests).
    int LinkRecords() const { return m_iLinkRecords; }

protected:
    // Escape, Ctrl+Q and Ctrl+W close the window; Space plays and pauses;
    // Left and Right step one picture (paused); Up and Down seek 10 s.
    void keyPressEvent(QKeyEvent *event) override;

private:
    bool OpenFile(const std::string &path, std::string &error);
    void ReadMore();
    bool ShowFrame(int index);
    void NextFrame();
    void ScheduleNext();
    void UpdateControls();
    void ConnectLink();
    void OnLinkData();
    void HandleRecord(const LinkRecord &record);
    void SendRecord(const std::string &bytes);
    void StopFollowing(const QString &status);

    PlayerOptions m_options;
    std::string m_strPath;
    UniqueFd m_fd;
    std::unique_ptr<CMediaScanner> m_scanner;
    CJpegDecoder m_decoder;
    std::string m_jpeg;
    std::unique_ptr<uint8_t[]> m_pixels;
    std::string m_strLockPath;

    CPictureView *m_view = nullptr;
    QPushButton *m_playButton = nullptr;
    QSlider *m_slider = nullptr;
    QLabel *m_status = nullptr;
    QTimer *m_frameTimer = nullptr;
    QTimer *m_followTimer = nullptr;
    QLocalSocket *m_link = nullptr;
    LinkRecordStream m_linkStream;
    int m_iLinkRecords = 0;

    int m_iFrame = -1;
    bool m_bPlaying = false;
    bool m_bFollowing = false;
    bool m_bWaitingForFrames = false;
};

} // namespace vexlo::player
