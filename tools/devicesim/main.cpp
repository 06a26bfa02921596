// devicesim: a simulated device for the client's tests and for demos.
//
//   devicesim [--port N] [--control-port N] [--no-control] [--log FILE]
//             [--model K9P2|K9P4|K9P6|K3T1|K5L1|K7Z3|K7Z5|K7Z7] [--firmware XXXX]
//             [--discovery mac=..,ip=..[,port=..,type=..,...]]...
//             [--account USER:PASSWORD[:LEVEL[:LIFETIME]]]...
//
// Without --account the device has the demo account admin / admin
// (administrator, no life time); the --account options replace it.
//
// Listens on 127.0.0.1 only. Each --discovery adds a device to the discovery
// responder (sim_discovery.h), which binds UDP 7777 on every interface and
// therefore starts only inside a test's own network namespace. Prints "PORT <n>"
// (and "CONTROL <n>") on stdout once it is ready, then serves until SIGINT or
// SIGTERM (or its parent ends).
#include "sim_discovery.h"
#include "sim_server.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include <sys/prctl.h>

namespace {

void Usage()
{
    std::fprintf(stderr,
                 "usage: devicesim [--port N] [--control-port N] [--no-control] [--log FILE]\n"
                 "                 [--model K9P2|K9P4|K9P6|K3T1|K5L1|K7Z3|K7Z5|K7Z7] [--firmware XXXX]\n"
                 "                 [--discovery mac=..,ip=..[,port=..,type=..,...]]...\n"
                 "                 [--account USER:PASSWORD[:LEVEL[:LIFETIME]]]...\n");
}

bool ParsePort(const char *text, uint16_t &port)
{
    char *end = nullptr;
    const long v = std::strtol(text, &end, 10);
    if (!end || *end != '\0' || v < 0 || v > 65535)
        return false;
    port = static_cast<uint16_t>(v);
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    devicesim::SimOptions options;
    std::vector<devicesim::DiscoveryDevice> discoveryDevices;
    std::vector<devicesim::SimAccount> accounts;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--port" && hasValue && ParsePort(argv[i + 1], options.port)) {
            ++i;
        } else if (arg == "--control-port" && hasValue && ParsePort(argv[i + 1], options.controlPort)) {
            ++i;
        } else if (arg == "--no-control") {
            options.control = false;
        } else if (arg == "--log" && hasValue) {
            options.logPath = argv[++i];
        } else if (arg == "--model" && hasValue) {
            options.model = argv[++i];
        } else if (arg == "--firmware" && hasValue && std::strlen(argv[i + 1]) == 4) {
            options.firmware = argv[++i];
        } else if (arg == "--account" && hasValue && devicesim::ParseAccount(argv[i + 1])) {
            accounts.push_back(*devicesim::ParseAccount(argv[++i]));
        } else if (arg == "--discovery" && hasValue) {
            std::string error;
            const auto device = devicesim::ParseDiscoveryDevice(argv[++i], &error);
            if (!device) {
                std::fprintf(stderr, "devicesim: %s\n", error.c_str());
                return 2;
            }
            discoveryDevices.push_back(*device);
        } else {
            Usage();
            return 2;
        }
    }

    // The signals are taken by sigwait below; every thread inherits the mask.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    // A test that dies does not leave its simulator behind.
    prctl(PR_SET_PDEATHSIG, SIGTERM);

    devicesim::DeviceSim sim;
    std::string error;
    if (!sim.Start(options, &error)) {
        std::fprintf(stderr, "devicesim: %s\n", error.c_str());
        return 1;
    }
    if (!accounts.empty()) {
        devicesim::LoginState &login = sim.GetDevice().Login();
        login.ClearAccounts();
        for (const devicesim::SimAccount &account : accounts)
            login.SetAccount(account);
    }
    devicesim::DiscoveryResponder discovery;
    if (!discoveryDevices.empty() && !discovery.Start(discoveryDevices, &error)) {
        std::fprintf(stderr, "devicesim: %s\n", error.c_str());
        sim.Stop();
        return 1;
    }
    std::printf("PORT %u\n", static_cast<unsigned>(sim.Port()));
    if (options.control)
        std::printf("CONTROL %u\n", static_cast<unsigned>(sim.ControlPort()));
    std::fflush(stdout);

    int sig = 0;
    sigwait(&signals, &sig);
    discovery.Stop();
    sim.Stop();
    return 0;
}
