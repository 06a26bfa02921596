// The simulator as a whole: the device, its HTTP listener on 127.0.0.1 (one
// request per connection, answered and closed, as the client's command channel
// uses it), the request log, the fault switches and the control port.
//
// Control port (127.0.0.1 too): one line per connection, one line back.
//   ping                       -> OK
//   fault <path|*> <words...>  -> OK   (words: see sim_faults.h)
//   clear [<path|*>]           -> OK   (no path: every fault)
//   release                    -> "OK <n>": the n replies that a hold= fault holds now go on
//   section <NAME> <hex>       -> OK   (exact size; ONLINE any length)
//   get <NAME>                 -> the section's bytes in hex
//   refuse <NAME> <status>     -> OK   (writes of the section answer status; 0 accepts again)
//   reboots                    -> /Reboot.cgi requests acted on
//   listen                     -> "127.0.0.1 <web port>": where the device answers now
//   refresh                    -> the Refresh value of the last DNS write
//   login <words...>           -> accounts, sessions, device info (see sim_login.h)
//   keys <words...>            -> the RS485 keys received (see sim_cmd_keys.h)
//   picture <words...>         -> colour, camera, disks, searches (see sim_picture.h)
//   search|backup <words...>   -> recorded events and the backup stream (see sim_backup.h)
//   log <words...>             -> the device's event log (see sim_server_log.h)
//   dvr <words...>             -> the DVR's date and recording settings (see sim_cmd_dvr.h)
// Anything else answers "ERR <reason>".
//
// A written IP section whose web port differs from the port the device
// listens on moves the device there, as a real device restarts its network
// after the write: the new port listens before the reply goes out, the old one
// closes and every other open connection (a live stream) is cut. A written
// address is kept and reported, but the device stays on 127.0.0.1. A port that
// cannot be opened leaves the device where it was.
//
// Threads: one accept thread per listener and one thread per connection. Stop
// wakes every one of them through one wake descriptor and joins them.
#pragma once

#include "sim_device.h"
#include "sim_faults.h"
#include "sim_log.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <stop_token>
#include <string>
#include <string_view>
#include <thread>

namespace devicesim {

struct SimOptions {
    std::string model = "K9P2";
    std::string firmware;  // empty: the profile's
    uint16_t port = 0;     // 0: any free port
    bool control = true;   // open the control port
    uint16_t controlPort = 0;
    std::string logPath;   // empty: the log stays in memory only
    bool followWebPort = true; // false: a written web port is stored only
};

class DeviceSim {
public:
    DeviceSim();
    ~DeviceSim();
    DeviceSim(const DeviceSim &) = delete;
    DeviceSim &operator=(const DeviceSim &) = delete;

    // Builds the device and opens the listeners; false with `error` set.
    bool Start(const SimOptions &options, std::string *error = nullptr);
    // Wakes and joins every thread and closes the listeners. Safe to call twice.
    void Stop();

    uint16_t Port() const { return m_wPort.load(); }
    uint16_t ControlPort() const { return m_wControlPort; }
    Device &GetDevice() { return *m_device; }
    FaultTable &Faults() { return m_faults; }
    RequestLog &Log() { return m_log; }

    // One control line (the control port's protocol).
    std::string Control(std::string_view line);

private:
    struct Connection {
        std::jthread thread;
        std::atomic<bool> done{false};
        int fd = -1; // guarded by m_connectionsMutex; -1 once the thread closes it
        bool control = false;
    };
    void AcceptLoop(std::stop_token stop, int listenFd, bool control);
    void Serve(int fd);
    void ServeControl(int fd);
    void Reap(bool all);
    // Moves the web listener to the IP section's port (see above); `keepFd` is
    // the connection whose write asked for it.
    void FollowWebPort(int keepFd);

    // Socket helpers that every wait of which ends on the wake descriptor.
    bool WaitFd(int fd, short events, int timeoutMs) const;
    bool SendAll(int fd, std::string_view bytes) const;
    bool Pause(int ms) const;
    // Appends what the peer sends next; false when it closed or failed, or on a stop.
    bool ReadMore(int fd, std::string &buffer) const;
    void HoldUntilPeerCloses(int fd) const;
    // A hold= fault's wait for "release", at most `ms`; false on a stop.
    bool HoldUntilReleased(int ms);

    std::unique_ptr<Device> m_device;
    FaultTable m_faults;
    RequestLog m_log;
    int m_hWake = -1;
    int m_hRelisten = -1; // readable when m_hNextListen waits for the accept thread
    std::mutex m_listenMutex;
    int m_hListen = -1;     // guarded by m_listenMutex once the accept thread runs
    int m_hNextListen = -1; // likewise
    int m_hControl = -1;
    bool m_bFollowWebPort = true;
    std::atomic<uint16_t> m_wPort{0};
    uint16_t m_wControlPort = 0;
    std::atomic<bool> m_bStopping{false};
    // Replies that hold= faults hold: how many wait now, and the releases so far.
    std::mutex m_holdMutex;
    std::condition_variable m_holdReleased;
    int m_iHeld = 0;
    uint64_t m_uReleases = 0;
    std::mutex m_connectionsMutex;
    std::list<std::unique_ptr<Connection>> m_connections;
    std::jthread m_acceptThread;
    std::jthread m_controlThread;
};

} // namespace devicesim
