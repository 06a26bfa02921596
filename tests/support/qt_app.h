// One QApplication for a whole test program, created before the first test and
// destroyed after the last. Window tests run on the offscreen platform unless
// QT_QPA_PLATFORM says otherwise. Include this header in any test file that
// needs widgets or pixmaps.
#pragma once

#include <QApplication>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace vexlo::test {

class QtAppEnvironment final : public ::testing::Environment {
public:
    void SetUp() override
    {
        if (QApplication::instance())
            return;
        ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
        m_app = std::make_unique<QApplication>(m_argc, m_argv);
    }
    void TearDown() override { m_app.reset(); }

private:
    int m_argc = 1;
    char m_name[16] = "vexlo-test";
    char *m_argv[2] = {m_name, nullptr};
    std::unique_ptr<QApplication> m_app;
};

inline const bool kQtAppEnvironmentAdded = (::testing::AddGlobalTestEnvironment(new QtAppEnvironment), true);

} // namespace vexlo::test
