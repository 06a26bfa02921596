// What a setup sheet built in a test works over: the section copies (with a
// stored network the Network page, the start page, lets go of) and their
// lock, the settings, the turbo step and the sheet's open flag, and the page
// context made of them with the test's own notifier and command exchange.
// SheetParts adds the session and opens a sheet on one of `product`.
#pragma once

#include "setup/system_dialog.h"

#include <QString>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

namespace vexlo::test {

// A stored network the Network page, the start page, lets go of: web port 80
// and a static address and net mask a device can be given.
inline void StoreLeavableNetwork(SysCfgCopies &s)
{
    SysCfgIP ip = SysCfgIP::Unpack(s.m_SysCfgIP);
    ip.address = {192, 168, 1, 10};
    ip.mask = {255, 255, 255, 0};
    ip.webPort = 80;
    s.m_SysCfgIP = ip.Pack();
}

struct SheetState {
    PageContext ContextFor(const DeviceSession &session, Notifier &notifier, CommandExchange &exchange)
    {
        return PageContext{session, m_Sections, m_SectionsLock, m_Settings, m_byTurboStep, notifier, exchange, 1.0f};
    }

    SysCfgCopies m_Sections = [] {
        SysCfgCopies s;
        StoreLeavableNetwork(s);
        return s;
    }();
    std::mutex m_SectionsLock;
    CSettingINI m_Settings;
    uint8_t m_byTurboStep = 5;
    std::atomic<int32_t> m_Open{0};
};

struct SheetParts : SheetState {
    std::unique_ptr<MySystemDialog> Open(const std::string &product, Notifier &notifier, CommandExchange &exchange)
    {
        session.productId = product;
        session.firmware = "1060";
        context = std::make_unique<PageContext>(ContextFor(session, notifier, exchange));
        auto sheet = std::make_unique<MySystemDialog>(QStringLiteral("System setting"), nullptr, 0, *context, m_Open);
        sheet->CreateModeless(nullptr);
        m_Open = 1;
        return sheet;
    }

    DeviceSession session;
    std::unique_ptr<PageContext> context;
};

} // namespace vexlo::test
