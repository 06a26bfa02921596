/*
 * Keeps the installed notifier in an atomic pointer and falls back to a stderr notifier, which
 * prints each message and answers every question no.
 */
#include "core/notifier.h"

#include "core/text_table.h"

#include <atomic>
#include <cstdio>

namespace vexlo {
namespace {

class StderrNotifier final : public Notifier {
public:
    void ShowMessage(const std::string &text) override { std::fprintf(stderr, "vexlo: %s\n", text.c_str()); }
    bool AskYesNo(const std::string &text) override
    {
        std::fprintf(stderr, "vexlo: %s (answered no)\n", text.c_str());
        // The answer is always no, since there is no user to ask.
        return false;
    }
};

StderrNotifier g_stderrNotifier;
std::atomic<Notifier *> g_notifier{nullptr};

} // namespace

Notifier &GetNotifier()
{
    Notifier *n = g_notifier.load(std::memory_order_acquire);
    return n ? *n : g_stderrNotifier;
}

Notifier *SetNotifier(Notifier *n)
{
    // The previous notifier is returned so that a caller such as a test can put it back.
    return g_notifier.exchange(n, std::memory_order_acq_rel);
}

void ShowTextId(int id)
{
    GetNotifier().ShowMessage(std::string(LoadText(id)));
}

} // namespace vexlo
