// A notifier that records every message instead of showing it, installed for
// the lifetime of the object. Answers yes/no questions with a set answer.
#pragma once

#include "core/notifier.h"

#include <mutex>
#include <string>
#include <vector>

namespace vexlo::test {

class RecordingNotifier final : public Notifier {
public:
    explicit RecordingNotifier(bool answer = false) : m_answer(answer) { m_previous = SetNotifier(this); }
    RecordingNotifier(const RecordingNotifier &) = delete;
    RecordingNotifier &operator=(const RecordingNotifier &) = delete;
    ~RecordingNotifier() override { SetNotifier(m_previous); }

    void ShowMessage(const std::string &text) override
    {
        std::lock_guard lock(m_mutex);
        m_shown.push_back(text);
    }
    bool AskYesNo(const std::string &text) override
    {
        std::lock_guard lock(m_mutex);
        m_shown.push_back(text);
        return m_answer;
    }
    std::vector<std::string> Shown()
    {
        std::lock_guard lock(m_mutex);
        return m_shown;
    }
    void Clear()
    {
        std::lock_guard lock(m_mutex);
        m_shown.clear();
    }

private:
    std::mutex m_mutex;
    std::vector<std::string> m_shown;
    bool m_answer;
    Notifier *m_previous = nullptr;
};

} // namespace vexlo::test
