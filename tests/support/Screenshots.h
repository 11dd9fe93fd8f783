// Pictures of the windows the tests drive, saved in build/screenshots for a
// person to look at.
#pragma once

#include <gtest/gtest.h>
#include <QDir>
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
