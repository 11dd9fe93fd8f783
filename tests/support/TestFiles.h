// Parameter files for upload tests: written as the writer writes them from
// the distinctive values, then edited the way a person or another tool might.
#pragma once

#include "params/ParameterFileWriter.h"
#include "sim/DriveSimulator.h"
#include "tests/support/ConfigValues.h"
#include "tests/support/DriveWrites.h"

#include <gtest/gtest.h>
#include <QDomDocument>
#include <QFile>

#include <functional>

inline QString WriteTestFile(const QString& path, std::uint16_t firmwareVersion,
                             const std::function<void(QDomElement& root)>& edit = {},
                             const QLocale& locale = QLocale::system())
{
    TRegisterImage image;
    FillConfigImage(image, firmwareVersion);
    QByteArray text = ParameterFile::DocumentText(image, QDateTime::currentDateTime(), locale);
    if (edit) {
        QDomDocument document;
        EXPECT_TRUE(document.setContent(text));
        QDomElement root = document.documentElement();
        edit(root);
        text = document.toByteArray(1);
    }
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
    return path;
}

inline QDomElement Child(const QDomElement& parent, const char* name)
{
    return parent.firstChildElement(QString::fromLatin1(name));
}

inline void RemoveChild(QDomElement parent, const char* name)
{
    parent.removeChild(Child(parent, name));
}

inline void SetText(QDomElement element, const QString& text)
{
    while (element.hasChildNodes())
        element.removeChild(element.firstChild());
    element.appendChild(element.ownerDocument().createTextNode(text));
}

// The registers an upload writes, in upload order, those for which skip() holds left out.
inline std::vector<std::uint16_t> UploadOrder(const std::function<bool(std::uint16_t)>& skip = {})
{
    std::vector<std::uint16_t> regs;
    for (const ConfigValue& v : DistinctiveConfigValues()) {
        if (!skip || !skip(v.reg))
            regs.push_back(v.reg);
    }
    return regs;
}
