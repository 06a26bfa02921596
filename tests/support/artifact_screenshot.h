// A window's picture saved as a test artifact: build/<preset>/artifacts/<name>;
// or the screen as it looks with several windows on it.
#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QString>
#include <QWidget>

#include <initializer_list>

namespace vexlo::test {

// True when the picture was written.
inline bool SaveArtifactScreenshot(QWidget &window, const char *name)
{
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/../artifacts");
    QDir().mkpath(folder);
    QCoreApplication::processEvents();
    return window.grab().toImage().save(folder + QLatin1Char('/') + QString::fromLatin1(name));
}

// The area `screen` with `windows` drawn at their places, bottom first, each
// cut to its mask; the rest dark grey. True when the picture was written.
inline bool SaveArtifactScreen(const QRect &screen, std::initializer_list<QWidget *> windows, const char *name)
{
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/../artifacts");
    QDir().mkpath(folder);
    QCoreApplication::processEvents();
    QImage picture(screen.size(), QImage::Format_RGB32);
    picture.fill(Qt::darkGray);
    {
        QPainter painter(&picture);
        for (QWidget *window : windows) {
            const QPoint at = window->pos() - screen.topLeft();
            if (window->mask().isEmpty())
                painter.setClipping(false);
            else
                painter.setClipRegion(window->mask().translated(at));
            painter.drawPixmap(at, window->grab());
        }
    }
    return picture.save(folder + QLatin1Char('/') + QString::fromLatin1(name));
}

} // namespace vexlo::test
