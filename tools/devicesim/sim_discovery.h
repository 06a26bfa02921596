// The discovery responder: answers the client's search, set-address and reset
// broadcasts (76-byte datagrams on UDP port 7777) for one or several simulated
// devices, each with its own MAC, address, mask, gateway, DNS server, web port,
// device type and account.
//
//   search (code 1)      every device that is not silent answers with its values
//                        and its device type in byte 17
//   set-address (code 2) the device whose MAC is in bytes 18-23 checks the account
//   reset (code 3)       (result 0), its DHCP mode (result 2), then takes the
//                        request's settings (code 2) or its starting settings
//                        (code 3) and answers result 1 with its new values
//
// Answers go to port 3332 by broadcast on the interface the request came in on,
// so that a client on any subnet hears them. Because the responder binds
// 0.0.0.0 and broadcasts, it starts only inside a network namespace that a test
// created: the environment variable VEXLO_OUTER_NETNS names the namespace the
// test started in (the text of /proc/self/ns/net) and must differ from this one.
//
// Threads: one responder thread; Stop wakes it through a wake descriptor and
// joins it. The device list is guarded by a mutex.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace devicesim {

struct DiscoveryDevice {
    std::array<uint8_t, 6> mac{};
    std::array<uint8_t, 4> ip{};
    std::array<uint8_t, 4> mask{255, 255, 255, 0};
    std::array<uint8_t, 4> gateway{};
    std::array<uint8_t, 4> dns{};
    uint16_t port = 80;
    uint8_t type = 50;
    bool dhcp = false; // set-address and reset answer 2
    std::string user = "admin";
    std::string password = "admin";
    // Fault switches.
    int delayMs = 0;       // every answer of this device leaves this much later
    bool silent = false;   // never answers
    int answerBytes = 76;  // answers cut to (or padded with zeros to) this length
    bool wrongMac = false; // set-address and reset answers carry another MAC
    int result = -1;       // 0..255: set-address and reset answer this code and change nothing
};

// One device from "key=value,key=value...": mac (xx:xx:xx:xx:xx:xx), ip, mask,
// gateway, dns, port, type (0-255), dhcp (0/1), user, password, delay (ms),
// silent (0/1), bytes (0-2048), wrongmac (0/1), result (0-255). mac and ip are
// required. nullopt with `error` set for anything else.
std::optional<DiscoveryDevice> ParseDiscoveryDevice(std::string_view definition, std::string *error = nullptr);

// True inside a network namespace other than the one VEXLO_OUTER_NETNS names;
// otherwise false with the reason.
bool InsideTestNamespace(std::string *why = nullptr);

class DiscoveryResponder {
public:
    DiscoveryResponder() = default;
    ~DiscoveryResponder();
    DiscoveryResponder(const DiscoveryResponder &) = delete;
    DiscoveryResponder &operator=(const DiscoveryResponder &) = delete;

    // Binds 0.0.0.0:7777 and starts answering; false with `error` set outside a
    // test's namespace or when the port cannot be bound.
    bool Start(std::vector<DiscoveryDevice> devices, std::string *error = nullptr);
    // Wakes and joins the thread and closes the socket. Safe to call twice.
    void Stop();

    // The devices as they are now (set-address and reset change them).
    std::vector<DiscoveryDevice> Devices() const;
    // Every datagram received, in order, as it arrived.
    std::vector<std::vector<uint8_t>> Received() const;

private:
    struct PendingAnswer {
        std::chrono::steady_clock::time_point due;
        std::vector<uint8_t> bytes;
        int ifindex = 0;
    };
    void Loop(std::stop_token stop);
    void Handle(const std::vector<uint8_t> &request, int ifindex);
    void Answer(const DiscoveryDevice &device, const std::vector<uint8_t> &request, uint8_t byte17, int ifindex);
    void SendDue();

    mutable std::mutex m_mutex;
    std::vector<DiscoveryDevice> m_devices;
    std::vector<DiscoveryDevice> m_startDevices; // the settings a reset restores
    std::vector<std::vector<uint8_t>> m_received;
    std::vector<PendingAnswer> m_pending; // responder thread only
    int m_hSocket = -1;
    int m_hWake = -1;
    std::jthread m_thread;
};

} // namespace devicesim
