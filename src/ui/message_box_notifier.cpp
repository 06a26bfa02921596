/*
 * Shows warnings and yes/no questions as plain-text message boxes. It runs them directly when
 * called on the application's thread and otherwise queues them there through the m_uiCalls
 * context. Without a QCoreApplication, messages go to standard error and questions are answered
 * no.
 */
#include "ui/message_box_notifier.h"

#include "ui/qt_text.h"
#include "ui/queued_call.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QThread>

#include <cstdio>
#include <future>
#include <memory>

namespace vexlo {
namespace {

bool OnUiThread()
{
    const QCoreApplication *app = QCoreApplication::instance();
    // False when no application exists, which sends callers to their fallback paths.
    return app && QThread::currentThread() == app->thread();
}

// Texts may come from the device: always plain text.
void ShowBox(const QString &text)
{
    QMessageBox box(QMessageBox::Warning, QCoreApplication::applicationName(), text, QMessageBox::Ok);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

bool AskBox(const QString &text)
{
    QMessageBox box(QMessageBox::Question, QCoreApplication::applicationName(), text,
                    QMessageBox::Yes | QMessageBox::No);
    box.setTextFormat(Qt::PlainText);
    return box.exec() == QMessageBox::Yes;
}

} // namespace

void MessageBoxNotifier::ShowMessage(const std::string &text)
{
    const QString t = ToQString(text);
    if (OnUiThread()) {
        ShowBox(t);
        return;
    }
    if (!QCoreApplication::instance()) {
        std::fprintf(stderr, "vexlo: %s\n", text.c_str());
        return;
    }
    // The text is captured by value, and the worker returns before the box appears.
    PostQueued(&m_uiCalls, [t] { ShowBox(t); });
}

bool MessageBoxNotifier::AskYesNo(const std::string &text)
{
    const QString t = ToQString(text);
    if (OnUiThread())
        return AskBox(t);
    if (!QCoreApplication::instance())
        return false;
    // The promise is shared so that the queued lambda can fulfil it while this frame waits;
    // result.get() blocks the worker until the user answers.
    auto answer = std::make_shared<std::promise<bool>>();
    std::future<bool> result = answer->get_future();
    PostQueued(&m_uiCalls, [t, answer] { answer->set_value(AskBox(t)); });
    return result.get();
}

} // namespace vexlo
