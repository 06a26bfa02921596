// Every time-out, pause and poll interval of the client, in one table with the
// system's own values as defaults. Each entry is one of two kinds:
//   Pause  a time the client waits on purpose (an animation step, a poll, a
//          retry's back-off, a pause before the next step): nothing depends on
//          its length but how long a person or a test sits through it;
//   Bound  the longest the client waits for work or an answer (a device's
//          reply, a thread's leaving, a disc, a close) before it gives up or
//          goes on without it: when it runs out, what happens changes.
// Tests (and the VEXLO_TIME_SCALE environment variable of a started client)
// scale the pauses down, so that no test sits through a real 15-second pause.
// The scale never shortens a bound: on a busy machine a shortened bound ends
// work that was only slow. A test of a bound sets that bound itself
// (SetTimingOverride).
//
// Add an entry with its default in milliseconds and its kind; read it with
// Ms(Timing::Name).
#pragma once

#include <cstdint>
#include <string_view>

namespace vexlo {

#define VEXLO_TIMINGS(X)                                                                                     \
    /* live view: the frame drawer's frame-rate and data-rate status period */                               \
    X(StatusInterval, 2000, Pause)                                                                           \
    /* live view: how long stopping the snapshot writer waits for its write before noting it */              \
    X(SnapshotWriterStopWait, 100, Bound)                                                                    \
    /* command channel (per direction; whole seconds on the device side) */                                  \
    X(CommandTimeout, 15000, Bound)                                                                          \
    X(ConfigReadTimeout, 45000, Bound)                                                                       \
    X(ReloginCommandTimeout, 20000, Bound)                                                                   \
    /* remote keys: /RS485Cmd.cgi, per direction */                                                          \
    X(RemoteKeyTimeout, 20000, Bound)                                                                        \
    X(SocketConnectTimeout, 15000, Bound)                                                                    \
    /* device discovery: the search window, each wait for an answer, the set-address and */                  \
    /* reset answers, the title animation, the search thread's stop wait */                                  \
    X(DiscoverySearchWindow, 10000, Bound)                                                                   \
    X(DiscoveryAnswerWait, 5000, Bound)                                                                      \
    X(DiscoverySetAddressWait, 12000, Bound)                                                                 \
    X(DiscoveryResetWait, 7000, Bound)                                                                       \
    X(DiscoveryTitleTick, 300, Pause)                                                                        \
    X(DiscoverySearchStopWait, 30, Bound)                                                                    \
    /* live stream: the request's send wait, each receive, the wait for a free socket slot */                \
    X(StreamSendTimeout, 10000, Bound)                                                                       \
    X(StreamReceiveTimeout, 20000, Bound)                                                                    \
    X(StreamSlotWait, 10000, Bound)                                                                          \
    /* login window: running-bar step, login thread's stop wait; program copy */                             \
    X(LoginAnimateInterval, 350, Pause)                                                                      \
    X(LoginThreadStopWait, 30, Bound)                                                                        \
    X(CopyProgramStartDelay, 500, Pause)                                                                     \
    X(CopyProgramStopWait, 1000, Bound)                                                                      \
    /* connect pop-up: the animation step */                                                                 \
    X(ConnectAnimateInterval, 300, Pause)                                                                    \
    /* dialog workers: the least time between two progress reports a window shows */                         \
    X(DialogProgressInterval, 100, Pause)                                                                    \
    /* setup sheet: how long stopping its device exchange waits before noting the delay; the */              \
    /* step of its progress bar while an exchange runs */                                                    \
    X(SheetExchangeStopWait, 100, Bound)                                                                     \
    X(SheetExchangeProgressTick, 100, Pause)                                                                 \
    /* re-login after a failed attempt: the busy device's extra pause, the first pause, the */               \
    /* backoff step and its cap, the pause before the next attempt; the pause before the */                  \
    /* session's start events */                                                                             \
    X(ReLoginBusyPause, 20000, Pause)                                                                        \
    X(ReLoginFailPause, 3000, Pause)                                                                         \
    X(ReLoginBackoffStep, 3000, Pause)                                                                       \
    X(ReLoginBackoffMax, 30000, Pause)                                                                       \
    X(ReLoginRetryPause, 2000, Pause)                                                                        \
    X(ReLoginStartPause, 2000, Pause)                                                                        \
    /* process threads: a stop's wait before the delay goes to the debug trace */                            \
    X(KernelThreadStopWait, 20, Bound)                                                                       \
    X(TerminateThreadStopWait, 500, Bound)                                                                   \
    X(InitThreadStopWait, 500, Bound)                                                                        \
    X(ReLoginThreadStopWait, 30, Bound)                                                                      \
    /* firmware upgrade: the dialog's stop wait at its end; the version read and the cancel */               \
    /* request (per direction); the keep-alive request's send; the stream part's header and */               \
    /* data sends (part files, image), the pauses after the keep-alive (image) and after each */             \
    /* part header, the wait for the device's answer after a streamed part */                                \
    X(UpgradeDialogStopWait, 100, Bound)                                                                     \
    /* motion-area editor: how long its close waits for the frame thread before noting the delay */          \
    X(MotionAreaStopWait, 100, Bound)                                                                        \
    X(UpgradeCommandTimeout, 15000, Bound)                                                                   \
    X(UpgradeKeepAliveSendTimeout, 10000, Bound)                                                             \
    X(UpgradePartsStreamSendTimeout, 40000, Bound)                                                           \
    X(UpgradeImageStreamSendTimeout, 10000, Bound)                                                           \
    X(UpgradeImageKeepAlivePause, 2000, Pause)                                                               \
    X(UpgradePartsHeaderPause, 3000, Pause)                                                                  \
    X(UpgradeImageHeaderPause, 2000, Pause)                                                                  \
    X(UpgradeStreamReplyWait, 15000, Bound)                                                                  \
    /* main window: WM_RECONNECT pauses for the tick modulo this span */                                     \
    X(ReconnectPauseSpan, 2000, Pause)                                                                       \
    /* login resources: stop waits of the session threads */                                                 \
    X(AlarmSoundThreadStopWait, 10, Bound)                                                                   \
    X(LifeTimeThreadStopWait, 30, Bound)                                                                     \
    X(ReceiveThreadStopWait, 500, Bound)                                                                     \
    X(ComposeThreadStopWait, 30, Bound)                                                                      \
    X(ShowThreadStopWait, 1000, Bound)                                                                       \
    X(RecorderThreadStopWait, 10, Bound)                                                                     \
    /* local recording: StopRecord's wait for the recorder thread to close the file */                       \
    X(RecordStopWait, 500, Bound)                                                                            \
    /* login resources: the release's pause and the receive thread's "left" reply */                         \
    X(ExitLoginPause, 100, Pause)                                                                            \
    X(ReceiveLeftWait, 2000, Bound)                                                                          \
    /* terminate and init requests (kernel command 1, disconnect; re-login) */                               \
    X(TerminateReplyWait, 10000, Bound)                                                                      \
    X(InitReplyWait, 5000, Bound)                                                                            \
    /* main window: disconnect's wait for the receive thread to leave; the close's pause */                  \
    /* after the show thread's stop event */                                                                 \
    X(DisconnectReceiveLeftWait, 5000, Bound)                                                                \
    /* setup sheet: APPLY's pause after the device's network settings changed */                             \
    X(NetworkChangePause, 3000, Pause)                                                                       \
    X(CloseShowStopPause, 100, Pause)                                                                        \
    /* session life time: pause after the start, one count, the receive thread's reply, close */             \
    X(LifeTimeStartPause, 1000, Pause)                                                                       \
    X(LifeTimeTick, 1000, Pause)                                                                             \
    X(LifeTimeLeftWait, 5000, Bound)                                                                         \
    X(LifeTimeClosePause, 1000, Pause)                                                                       \
    /* play while downloading: the wait for the started player's hello (its first idle */                    \
    /* window), each send to the player, the wait for the shared lock file, the reader's */                  \
    /* stop wait; the player's poll of a growing file */                                                     \
    X(PlayerHelloWait, 10000, Bound)                                                                         \
    X(PlayerSendTimeout, 2000, Bound)                                                                        \
    X(PlayerLockWait, 10000, Bound)                                                                          \
    X(PlayerLinkStopWait, 100, Bound)                                                                        \
    X(PlayerFollowPoll, 250, Pause)                                                                          \
    /* the close on TERM, INT or HUP: its bound before the process ends at once; the step at */              \
    /* which it ends the open modal windows one by one */                                                    \
    X(EndSignalCloseBound, 10000, Bound)                                                                     \
    X(EndSignalCloseStep, 50, Pause)                                                                         \
    /* started programs: the reaper's period for children without a process descriptor */                    \
    X(ChildReapPoll, 500, Pause)                                                                             \
    /* disc writing: the drive status poll, the wait for a cancelled drive before the delay */               \
    /* goes to the debug trace, the wait for libburn's word that its write thread ended; */                  \
    /* the longest silence of the disc work's process (a drive spinning up, a session read) */               \
    /* before the medium counts as not answering */                                                          \
    X(DiscStatusPoll, 100, Pause)                                                                            \
    X(DiscCancelWait, 2000, Bound)                                                                           \
    X(DiscWriteThreadEndWait, 2000, Bound)                                                                   \
    X(DiscAnswerWait, 30000, Bound)                                                                          \
    /* network backup: each send and each receive of the download, the stop wait of its */                   \
    /* worker, the request that tells the device to stop */                                                  \
    X(BackupSendTimeout, 10000, Bound)                                                                       \
    X(BackupReceiveTimeout, 10000, Bound)                                                                    \
    X(BackupStopWait, 200, Bound)                                                                            \
    X(CancelBackupTimeout, 15000, Bound)                                                                     \
    /* the pause between "PLAY" and the player's start */                                                    \
    X(PlayBackupFileDelay, 1000, Pause)                                                                      \
    /* recorded-event list: the pause after a short last page */                                             \
    X(SearchListLastPagePause, 500, Pause)                                                                   \
    /* server log: the fetch's stop wait (the page's 100 ms wait and 10 ms more) */                          \
    X(ServerLogStopWait, 110, Bound)                                                                         \
    /* whole-file reads: how long the open of a regular file under another's write lease is */               \
    /* tried again after the kernel asked the holder to let go, and the pause between tries */               \
    X(FileLeaseWait, 5000, Bound)                                                                            \
    X(FileLeasePoll, 50, Pause)

enum class Timing {
#define VEXLO_TIMING_ENUM(name, ms, kind) name,
    VEXLO_TIMINGS(VEXLO_TIMING_ENUM)
#undef VEXLO_TIMING_ENUM
        Count
};

enum class TimingKind { Pause, Bound };

// The entry's override if one is set; else its default, a pause's multiplied by
// the scale (never below 1 ms for a non-zero default).
uint32_t Ms(Timing t);
uint32_t DefaultMs(Timing t);
TimingKind KindOf(Timing t);
std::string_view TimingName(Timing t);

// Multiplies every pause. 1.0 is the system's own timing. Thread-safe; tests set
// it before they start the threads under test.
void SetTimeScale(double scale);
double TimeScale();

// For tests: entry `t` reads `ms` whatever the scale; 0 gives it back to its
// default (scaled, for a pause). A test of a bound sets the bound here. Thread-safe.
void SetTimingOverride(Timing t, uint32_t ms);
uint32_t TimingOverride(Timing t);

// Scales an arbitrary pause by the current scale (for values derived at run
// time, such as the session life time in minutes).
uint32_t ScaleMs(uint64_t ms);

} // namespace vexlo
