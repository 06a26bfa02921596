// A state object whose settings point at an in-process simulated device on
// 127.0.0.1, for the command-channel and system-config tests.
#pragma once

#include "core/app_state.h"
#include "net/cgi_channel.h"
#include "sim_server.h"
#include "support/time_scale.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <stop_token>
#include <string>
#include <thread>

namespace vexlo::test {

inline constexpr const char *kTestLocalAddress = "10.20.30.40";

// The target of the last command the device read ("" when none). The live
// stream's and the upgrade keep-alive's /Getvideo.cgi are left out: their
// connections run beside the commands and may be read after later ones.
inline std::string LastCommandTarget(const devicesim::RequestLog &log)
{
    const auto entries = log.Entries();
    const auto command = std::find_if(entries.rbegin(), entries.rend(),
        [](const devicesim::LoggedRequest &e) { return e.path != "/Getvideo.cgi"; });
    return command == entries.rend() ? std::string() : command->target;
}

class SimFixture : public ::testing::Test {
protected:
    // Which model the device is; tests override before SetUp runs.
    virtual devicesim::SimOptions Options() const
    {
        devicesim::SimOptions o;
        o.control = false;
        return o;
    }

    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(m_sim.Start(Options(), &error)) << error;
        m_app = std::make_unique<AppState>();
        g_lpApp = m_app.get();
        m_app->m_Setting.m_strDeviceAddress = "127.0.0.1";
        m_app->m_Setting.m_wWebPort = m_sim.Port();
        g_strLocalAddress.Set(kTestLocalAddress);
        g_szSessionID.Clear();
        g_PendingNetworkChange.Clear();
    }

    void TearDown() override
    {
        g_lpApp = nullptr;
        g_szSessionID.Clear();
        g_PendingNetworkChange.Clear();
        m_sim.Stop();
    }

    void Fault(const std::string &path, const std::string &words)
    {
        std::string error;
        const auto f = devicesim::ParseFault(words, &error);
        ASSERT_TRUE(f) << error;
        m_sim.Faults().Set(path, *f);
    }

    // The raw bytes of the last request the device read ("" when none).
    std::string LastRequest()
    {
        const auto entries = m_sim.Log().Entries();
        return entries.empty() ? std::string() : entries.back().raw;
    }
    size_t RequestCount() { return m_sim.Log().Entries().size(); }

    // Runs `call` on a thread of its own with a stop token; a call still
    // running after `boundMs` is a hang: the test fails and the stop ends it.
    static void RunBounded(
        const std::function<void(std::stop_token)> &call, int boundMs = static_cast<int>(kUntestedWaitMs))
    {
        std::atomic<bool> done{false};
        std::jthread t([&](std::stop_token stop) {
            call(stop);
            done = true;
        });
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(boundMs);
        while (!done && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        EXPECT_TRUE(done.load()) << "the call hung";
        t.request_stop();
    }

    devicesim::DeviceSim m_sim;
    std::unique_ptr<AppState> m_app;
};

} // namespace vexlo::test
