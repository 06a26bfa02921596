// A window's picture saved as a test artifact: build/<preset>/artifacts/<name>.
#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QString>
#include <QWidget>

namespace vexlo::test {

// True when the picture was written.
inline bool SaveArtifactScreenshot(QWidget &window, const char *name)
{
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/../artifacts");
    QDir().mkpath(folder);
    QCoreApplication::processEvents();
    return window.grab().toImage().save(folder + QLatin1Char('/') + QString::fromLatin1(name));
}

} // namespace vexlo::test
