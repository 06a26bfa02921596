// Every time-out, pause and poll interval of the client, in one table with the
// system's own values as defaults. Tests (and the VEXLO_TIME_SCALE environment
// variable of a started client) scale the whole table down, so that no test waits
// for a real 15-second time-out.
//
// Add an entry with its default in milliseconds; read it with Ms(Timing::Name).
#pragma once

#include <cstdint>
#include <string_view>

namespace vexlo {

#define VEXLO_TIMINGS(X)                                                                           \
    /* live view: the frame drawer's frame-rate and data-rate status period */                     \
    X(StatusInterval, 2000)                                                                        \
    /* live view: how long stopping the snapshot writer waits for its write before noting it */    \
    X(SnapshotWriterStopWait, 100)                                                                 \
    /* command channel (per direction; whole seconds on the device side) */                        \
    X(CommandTimeout, 15000)                                                                       \
    X(ConfigReadTimeout, 45000)                                                                    \
    X(ReloginCommandTimeout, 20000)                                                                \
    /* remote keys: /RS485Cmd.cgi, per direction */                                                \
    X(RemoteKeyTimeout, 20000)                                                                     \
    X(SocketConnectTimeout, 15000)                                                                 \
    /* device discovery: the search window, each wait for an answer, the set-address and */        \
    /* reset answers, the title animation, the search thread's stop wait */                        \
    X(DiscoverySearchWindow, 10000)                                                                \
    X(DiscoveryAnswerWait, 5000)                                                                   \
    X(DiscoverySetAddressWait, 12000)                                                              \
    X(DiscoveryResetWait, 7000)                                                                    \
    X(DiscoveryTitleTick, 300)                                                                     \
    X(DiscoverySearchStopWait, 30)                                                                 \
    /* live stream: the request's send wait, each receive, the wait for a free socket slot */      \
    X(StreamSendTimeout, 10000)                                                                    \
    X(StreamReceiveTimeout, 20000)                                                                 \
    X(StreamSlotWait, 10000)                                                                       \
    /* login window: running-bar step, login thread's stop wait; program copy */                   \
    X(LoginAnimateInterval, 350)                                                                   \
    X(LoginThreadStopWait, 30)                                                                     \
    X(CopyProgramStartDelay, 500)                                                                  \
    X(CopyProgramStopWait, 1000)                                                                   \
    /* connect pop-up: the animation step */                                                       \
    X(ConnectAnimateInterval, 300)                                                                 \
    /* dialog workers: the least time between two progress reports a window shows */              \
    X(DialogProgressInterval, 100)                                                                 \
    /* setup sheet: how long stopping its device exchange waits before noting the delay; the */    \
    /* step of its progress bar while an exchange runs */                                          \
    X(SheetExchangeStopWait, 100)                                                                  \
    X(SheetExchangeProgressTick, 100)                                                              \
    /* re-login after a failed attempt: the busy device's extra pause, the first pause, the */     \
    /* backoff step and its cap, the pause before the next attempt; the pause before the */        \
    /* session's start events */                                                                   \
    X(ReLoginBusyPause, 20000)                                                                     \
    X(ReLoginFailPause, 3000)                                                                      \
    X(ReLoginBackoffStep, 3000)                                                                    \
    X(ReLoginBackoffMax, 30000)                                                                    \
    X(ReLoginRetryPause, 2000)                                                                     \
    X(ReLoginStartPause, 2000)                                                                     \
    /* process threads: a stop's wait before the delay goes to the debug trace */                  \
    X(KernelThreadStopWait, 20)                                                                    \
    X(TerminateThreadStopWait, 500)                                                                \
    X(InitThreadStopWait, 500)                                                                     \
    X(ReLoginThreadStopWait, 30)                                                                   \
    /* firmware upgrade: the dialog's stop wait at its end; the version read and the cancel */     \
    /* request (per direction); the keep-alive request's send; the stream part's header and */     \
    /* data sends (part files, image), the pauses after the keep-alive (image) and after each */   \
    /* part header, the wait for the device's answer after a streamed part */                      \
    X(UpgradeDialogStopWait, 100)                                                                  \
    /* motion-area editor: how long its close waits for the frame thread before noting the delay */ \
    X(MotionAreaStopWait, 100)                                                                     \
    X(UpgradeCommandTimeout, 15000)                                                                \
    X(UpgradeKeepAliveSendTimeout, 10000)                                                          \
    X(UpgradePartsStreamSendTimeout, 40000)                                                        \
    X(UpgradeImageStreamSendTimeout, 10000)                                                        \
    X(UpgradeImageKeepAlivePause, 2000)                                                            \
    X(UpgradePartsHeaderPause, 3000)                                                               \
    X(UpgradeImageHeaderPause, 2000)                                                               \
    X(UpgradeStreamReplyWait, 15000)                                                               \
    /* main window: WM_RECONNECT pauses for the tick modulo this span */                           \
    X(ReconnectPauseSpan, 2000)                                                                    \
    /* login resources: stop waits of the session threads */                                       \
    X(AlarmSoundThreadStopWait, 10)                                                                \
    X(LifeTimeThreadStopWait, 30)                                                                  \
    X(ReceiveThreadStopWait, 500)                                                                  \
    X(ComposeThreadStopWait, 30)                                                                   \
    X(ShowThreadStopWait, 1000)                                                                    \
    X(RecorderThreadStopWait, 10)                                                                  \
    /* local recording: StopRecord's wait for the recorder thread to close the file */              \
    X(RecordStopWait, 500)                                                                         \
    /* login resources: the release's pause and the receive thread's "left" reply */               \
    X(ExitLoginPause, 100)                                                                         \
    X(ReceiveLeftWait, 2000)                                                                       \
    /* terminate and init requests (kernel command 1, disconnect; re-login) */                     \
    X(TerminateReplyWait, 10000)                                                                   \
    X(InitReplyWait, 5000)                                                                         \
    /* main window: disconnect's wait for the receive thread to leave; the close's pause */        \
    /* after the show thread's stop event */                                                       \
    X(DisconnectReceiveLeftWait, 5000)                                                             \
    /* setup sheet: APPLY's pause after the device's network settings changed */                   \
    X(NetworkChangePause, 3000)                                                                    \
    X(CloseShowStopPause, 100)                                                                     \
    /* session life time: pause after the start, one count, the receive thread's reply, close */   \
    X(LifeTimeStartPause, 1000)                                                                    \
    X(LifeTimeTick, 1000)                                                                          \
    X(LifeTimeLeftWait, 5000)                                                                      \
    X(LifeTimeClosePause, 1000)                                                                    \
    /* play while downloading: the wait for the started player's hello (its first idle */          \
    /* window), each send to the player, the wait for the shared lock file, the reader's */        \
    /* stop wait; the player's poll of a growing file */                                          \
    X(PlayerHelloWait, 10000)                                                                      \
    X(PlayerSendTimeout, 2000)                                                                     \
    X(PlayerLockWait, 10000)                                                                       \
    X(PlayerLinkStopWait, 100)                                                                     \
    X(PlayerFollowPoll, 250)                                                                       \
    /* the close on TERM, INT or HUP: its bound before the process ends at once; the step at */    \
    /* which it ends the open modal windows one by one */                                          \
    X(EndSignalCloseBound, 10000)                                                                  \
    X(EndSignalCloseStep, 50)                                                                      \
    /* started programs: the reaper's period for children without a process descriptor */          \
    X(ChildReapPoll, 500)                                                                          \
    /* disc writing: the drive status poll, the wait for a cancelled drive before the delay */     \
    /* goes to the debug trace, the wait for libburn's word that its write thread ended; */        \
    /* the longest silence of the disc work's process (a drive spinning up, a session read) */     \
    /* before the medium counts as not answering */                                               \
    X(DiscStatusPoll, 100)                                                                         \
    X(DiscCancelWait, 2000)                                                                        \
    X(DiscWriteThreadEndWait, 2000)                                                                \
    X(DiscAnswerWait, 30000)                                                                       \
    /* network backup: each send and each receive of the download, the stop wait of its */         \
    /* worker, the request that tells the device to stop */                                       \
    X(BackupSendTimeout, 10000)                                                                    \
    X(BackupReceiveTimeout, 10000)                                                                 \
    X(BackupStopWait, 200)                                                                         \
    X(CancelBackupTimeout, 15000)                                                                  \
    /* the pause between "PLAY" and the player's start */                                         \
    X(PlayBackupFileDelay, 1000)                                                                   \
    /* recorded-event list: the pause after a short last page */                                  \
    X(SearchListLastPagePause, 500)                                                                \
    /* server log: the fetch's stop wait (the page's 100 ms wait and 10 ms more) */               \
    X(ServerLogStopWait, 110)                                                                      \
    /* whole-file reads: how long the open of a regular file under another's write lease is */     \
    /* tried again after the kernel asked the holder to let go, and the pause between tries */     \
    X(FileLeaseWait, 5000)                                                                         \
    X(FileLeasePoll, 50)

enum class Timing {
#define VEXLO_TIMING_ENUM(name, ms) name,
    VEXLO_TIMINGS(VEXLO_TIMING_ENUM)
#undef VEXLO_TIMING_ENUM
        Count
};

// The entry's default, multiplied by the scale; never below 1 ms for a non-zero default.
uint32_t Ms(Timing t);
uint32_t DefaultMs(Timing t);
std::string_view TimingName(Timing t);

// Multiplies every entry. 1.0 is the system's own timing. Thread-safe; tests set
// it before they start the threads under test.
void SetTimeScale(double scale);
double TimeScale();

// For tests: entry `t` reads `ms` whatever the scale; 0 gives it back to the
// scale. A test gives a time-out that it does not test a generous value, so
// that a busy machine never ends the work it waits for. Thread-safe.
void SetTimingOverride(Timing t, uint32_t ms);
uint32_t TimingOverride(Timing t);

// Scales an arbitrary duration by the current scale (for values derived at run
// time, such as the session life time in minutes).
uint32_t ScaleMs(uint64_t ms);

} // namespace vexlo
