#include "ui/dialog_worker.h"

#include "core/vexlo_app.h"

#include <system_error>

namespace vexlo {

bool DialogWorkerBase::Launch(std::string name, std::function<void(std::stop_token)> body)
{
    try {
        m_thread = NamedThread(std::move(name), std::move(body));
    } catch (const std::system_error &) {
        return false;
    }
    return true;
}

void DialogWorkerBase::StopAndJoin()
{
    StopThread(m_thread, Ms(m_stopWait));
}

uint32_t DialogWorkerBase::ProgressDelayMs() const
{
    if (!m_lastProgress)
        return 0;
    using namespace std::chrono;
    const auto since = duration_cast<milliseconds>(steady_clock::now() - *m_lastProgress).count();
    const auto interval = static_cast<long long>(Ms(Timing::DialogProgressInterval));
    return since >= interval ? 0 : static_cast<uint32_t>(interval - since);
}

void DialogWorkerBase::NoteProgressShown(uint64_t dropped)
{
    m_lastProgress = std::chrono::steady_clock::now();
    m_uProgressDropped += dropped;
}

} // namespace vexlo
