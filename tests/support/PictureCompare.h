// Whether a list cell or a button shows a given picture of the tool's set.
#pragma once

#include <QIcon>
#include <QImage>
#include <QPixmap>

inline bool ShowsPicture(const QIcon& icon, const char* path, int size = 16)
{
    if (icon.isNull())
        return false;
    return icon.pixmap(size, size).toImage() == QIcon(QString::fromLatin1(path)).pixmap(size, size).toImage();
}
