// A command exchange for the setup sheet's tests that sends through the
// client's command channel to an in-process simulated device on 127.0.0.1 of
// the sheet's model, and records what the device read: after every send, the
// requests its log file gained (request-line target and the exact body bytes).
// Refusals are the device's own (`refuse <NAME> <status>`, faults).
//
// The device stays where it is when the sheet changes its web port or address
// (the tests' port and address are taken, not followed), and every send goes to
// 127.0.0.1 at the device's port whatever the IP write's reply made pending.
#pragma once

#include "core/app_state.h"
#include "net/cgi_channel.h"
#include "setup/system_dialog.h"
#include "setup_core/page_context.h"
#include "sim_server.h"

#include "support/recording_notifier.h"
#include "support/sim_request_log.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace vexlo::test {

class SimSectionExchange final : public CommandExchange {
public:
    struct Sent {
        std::string target;
        std::vector<uint8_t> body;
    };

    SimSectionExchange()
    {
        m_pPrevious = g_lpApp;
        g_lpApp = &m_State;
        g_strLocalAddress.Set("127.0.0.1");
    }
    ~SimSectionExchange() override
    {
        if (m_pSim)
            m_pSim->Stop();
        g_lpApp = m_pPrevious;
    }
    SimSectionExchange(const SimSectionExchange &) = delete;
    SimSectionExchange &operator=(const SimSectionExchange &) = delete;

    // A fresh device of `model` (the sheet's product) with its own sections,
    // refusals and log; what was recorded stays in m_Sent.
    void Start(const std::string &model)
    {
        if (m_pSim)
            m_pSim->Stop();
        m_pSim = std::make_unique<devicesim::DeviceSim>();
        devicesim::SimOptions options;
        options.model = model;
        options.control = false;
        options.followWebPort = false;
        options.logPath = m_Folder / ("requests" + std::to_string(++m_iStarts) + ".jsonl");
        m_strLog = options.logPath;
        m_iLogged = 0;
        std::string error;
        ASSERT_TRUE(m_pSim->Start(options, &error)) << error;
    }
    devicesim::DeviceSim &Sim() { return *m_pSim; }
    // One control line of the device ("refuse SNTP 500", "fault /SyncTime.cgi status=500", ...).
    void Control(const std::string &line) { ASSERT_EQ(m_pSim->Control(line), "OK") << line; }
    // The device's current bytes of section `name`.
    std::vector<uint8_t> Section(const std::string &name)
    {
        const auto bytes = m_pSim->GetDevice().Sections().Get(name);
        return bytes ? std::vector<uint8_t>(bytes->begin(), bytes->end()) : std::vector<uint8_t>();
    }

    std::string SessionId() const override { return "S1D"; }
    int Send(const CgiRequest &request, std::span<const uint8_t> body, std::span<uint8_t> reply,
             size_t *replyLength, std::stop_token stop) override
    {
        if (!m_pSim || !request.IsValid())
            return 0;
        {
            std::lock_guard lock(DeviceAddressMutex());
            m_State.m_Setting.m_strDeviceAddress = "127.0.0.1";
            m_State.m_Setting.m_wWebPort = m_pSim->Port();
        }
        // Time-outs of their own: the tests scale the timings table down for the pauses.
        const int result = TruneSendCommand(request.GetCommand(), request.GetRequestBuffer(),
                                            body.empty() ? nullptr : body.data(), body.size(), nullptr, reply,
                                            replyLength, 10000, 10000, stop);
        {
            // Where the reply moved the session (a pending address or port taken).
            std::lock_guard lock(DeviceAddressMutex());
            const CSettingINI &s = m_State.m_Setting;
            if (s.m_wWebPort != m_pSim->Port())
                m_MovedPort = s.m_wWebPort;
            if (s.m_strDeviceAddress != "127.0.0.1")
                m_MovedAddress = s.m_strDeviceAddress;
        }
        const std::vector<std::string> logged = LoggedRequestBytes(m_strLog);
        for (; m_iLogged < logged.size(); ++m_iLogged) {
            const std::string &raw = logged[m_iLogged];
            const size_t start = raw.find(' ') + 1;
            const size_t end = raw.find("\r\n\r\n");
            Sent sent{raw.substr(start, raw.find(' ', start) - start), {}};
            if (end != std::string::npos)
                sent.body.assign(raw.begin() + static_cast<long>(end) + 4, raw.end());
            if (Keep(sent.target))
                m_Sent.push_back(std::move(sent));
        }
        return result;
    }

    std::vector<std::string> Targets() const
    {
        std::vector<std::string> t;
        for (const Sent &s : m_Sent)
            t.push_back(s.target);
        return t;
    }

    // What the device read, in order (cleared by the tests between cases).
    std::vector<Sent> m_Sent;
    // The web port and address a reply moved the client's session to (the
    // next send still goes to the device); reset by the tests.
    std::optional<uint16_t> m_MovedPort;
    std::optional<std::string> m_MovedAddress;
    // Requests of these sections' writes are not recorded ("Option=IP&" ...).
    std::vector<std::string> m_Unrecorded;

private:
    bool Keep(const std::string &target) const
    {
        for (const std::string &text : m_Unrecorded)
            if (target.find(text) != std::string::npos)
                return false;
        return true;
    }

    AppState m_State;
    AppState *m_pPrevious = nullptr;
    TempDir m_Folder;
    std::unique_ptr<devicesim::DeviceSim> m_pSim;
    std::string m_strLog;
    size_t m_iLogged = 0;
    int m_iStarts = 0;
};

// A setup sheet over the test's own page context, talking to a simulated
// device of the sheet's model.
class SimSheetTest : public ::testing::Test {
protected:
    // The sheet, made and shown modeless; the device is started anew when the
    // model is another than the last sheet's (refusals set stay otherwise).
    std::unique_ptr<MySystemDialog> OpenSheet(const DeviceSession &session)
    {
        if (session.productId != m_strModel) {
            m_Exchange.Start(session.productId);
            m_strModel = session.productId;
        }
        const PageContext context{session, m_Sections, m_SectionsLock, m_Settings, m_byTurboStep,
                                  m_Notifier, m_Exchange, 1.0f};
        auto sheet = std::make_unique<MySystemDialog>(QStringLiteral("System setting"), nullptr, 0, context, m_Open);
        sheet->TakeLocalSettings();
        m_Open = 1;
        sheet->CreateModeless(nullptr);
        return sheet;
    }

    RecordingNotifier m_Notifier;
    SysCfgCopies m_Sections;
    std::mutex m_SectionsLock;
    CSettingINI m_Settings;
    uint8_t m_byTurboStep = 5;
    SimSectionExchange m_Exchange;
    std::string m_strModel; // of the device running
    std::atomic<int32_t> m_Open{0};
};

} // namespace vexlo::test
