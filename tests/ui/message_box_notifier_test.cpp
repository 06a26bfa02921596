#include "ui/message_box_notifier.h"

#include "support/qt_app.h"
#include "support/wait_until.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace vexlo;

namespace {

// Answers the next message box that opens with `button` and records its text.
struct BoxAnswerer {
    explicit BoxAnswerer(QMessageBox::StandardButton button)
    {
        QObject::connect(&timer, &QTimer::timeout, [this, button] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box)
                return;
            text = box->text();
            plain = box->textFormat() == Qt::PlainText;
            box->button(button)->click();
            answered = true;
        });
        timer.start(5);
    }
    // Runs the UI thread's events until a box was answered (bounded).
    bool Wait(const std::function<bool()> &alsoDone = [] { return true; })
    {
        return test::WaitUntil([&] {
            QApplication::processEvents(QEventLoop::AllEvents, 5);
            return answered && alsoDone();
        });
    }
    QTimer timer;
    QString text;
    bool plain = false;
    bool answered = false;
};

} // namespace

TEST(MessageBoxNotifier, AWorkerQueuesTheBoxAndReturnsAtOnce)
{
    MessageBoxNotifier notifier;
    BoxAnswerer answerer(QMessageBox::Ok);
    // The UI thread is busy joining the worker: a worker that waited for the box would hang here.
    std::thread([&] { notifier.ShowMessage("<b>Execuate player is failed</b>"); }).join();
    ASSERT_TRUE(answerer.Wait());
    EXPECT_EQ(answerer.text, QStringLiteral("<b>Execuate player is failed</b>"));
    EXPECT_TRUE(answerer.plain);
}

TEST(MessageBoxNotifier, AWorkerAskingWaitsForTheAnswer)
{
    MessageBoxNotifier notifier;
    BoxAnswerer answerer(QMessageBox::Yes);
    std::atomic<int> answer{-1};
    std::thread worker([&] { answer = notifier.AskYesNo("Delete?") ? 1 : 0; });
    EXPECT_TRUE(answerer.Wait([&] { return answer != -1; }));
    worker.join();
    EXPECT_EQ(answer, 1);
    EXPECT_EQ(answerer.text, QStringLiteral("Delete?"));
}
