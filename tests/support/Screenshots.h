// Pictures of the windows the tests drive, saved in build/screenshots for a
// person to look at.
#pragma once

#include <gtest/gtest.h>
#include <QDir>
#include <QPainter>
#include <QWidget>

inline QString ScreenshotPath(const QString& name)
{
    QDir().mkpath(QStringLiteral(RIDAROVI_SCREENSHOT_DIR));
    return QDir(QStringLiteral(RIDAROVI_SCREENSHOT_DIR)).filePath(name);
}

inline void SaveScreenshot(QWidget& widget, const QString& name)
{
    const QString path = ScreenshotPath(name);
    EXPECT_TRUE(widget.grab().save(path)) << path.toStdString();
}

// A window with a popup (such as a context menu) open over it, as the user
// sees the two together.
inline void SaveScreenshotWithPopup(QWidget& window, QWidget& popup, const QString& name)
{
    const QRect windowArea(window.mapToGlobal(QPoint(0, 0)), window.size());
    const QRect popupArea(popup.mapToGlobal(QPoint(0, 0)), popup.size());
    const QRect both = windowArea.united(popupArea);
    QImage picture(both.size(), QImage::Format_ARGB32);
    picture.fill(Qt::white);
    {
        QPainter painter(&picture);
        painter.drawPixmap(windowArea.topLeft() - both.topLeft(), window.grab());
        painter.drawPixmap(popupArea.topLeft() - both.topLeft(), popup.grab());
    }
    const QString path = ScreenshotPath(name);
    EXPECT_TRUE(picture.save(path)) << path.toStdString();
}
