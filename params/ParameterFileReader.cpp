/*
 * Loads a parameter file as an XML document and answers lookups into it. Load or LoadText must
 * succeed before ReadHeader and RegisterText are used. Each failing step leaves a message in
 * errorText and returns false. The locale given at construction decides how the date is parsed.
 */
#include "params/ParameterFileReader.h"

#include "core/Ridaroviregisters.h"
#include "params/ParameterFormat.h"

#include <QFile>

TParameterFileReader::TParameterFileReader(const QLocale& locale) : locale(locale) {}

bool TParameterFileReader::Load(const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        errorText = QStringLiteral("Can't open \"%1\": %2").arg(fileName, file.errorString());
        return false;
    }
    // A file that opens but does not parse is reported by LoadText, with the parser's line and
    // column.
    return LoadText(file.readAll());
}

bool TParameterFileReader::LoadText(const QByteArray& text)
{
    QString message;
    int line = 0;
    int column = 0;
    // Namespace processing is off, so element names are matched exactly as written.
    if (!document.setContent(text, false, &message, &line, &column)) {
        errorText = QStringLiteral("Not an XML file: %1 (line %2, column %3)").arg(message).arg(line).arg(column);
        return false;
    }
    return true;
}

bool TParameterFileReader::ReadHeader()
{
    const QDomElement root = document.documentElement();
    const QString versionName = QString::fromLatin1(ParameterFile::FirmwareVersionAttribute);
    const QString dateName = QString::fromLatin1(ParameterFile::DateAttribute);
    // Both attributes must be present before either is parsed, and the first missing one is named.
    for (const QString& name : {versionName, dateName}) {
        if (!root.hasAttribute(name)) {
            errorText = QStringLiteral("Attribute %1 missing").arg(name);
            return false;
        }
    }
    bool ok = false;
    const QString version = root.attribute(versionName);
    // Surrounding spaces are allowed; anything else that is not a base-10 unsigned number fails.
    firmwareVersion = version.trimmed().toUInt(&ok, 10);
    if (!ok) {
        errorText = QStringLiteral("Attribute %1 \"%2\" is not a number").arg(versionName, version);
        return false;
    }
    const QString date = root.attribute(dateName);
    if (!ParameterFile::ParseDate(date, locale).isValid()) {
        errorText = QStringLiteral("Attribute %1 \"%2\" is not a date and time").arg(dateName, date);
        return false;
    }
    return true;
}

std::optional<QString> TParameterFileReader::RegisterText(int group, const char* registerName) const
{
    const QDomElement groupElement =
        document.documentElement().firstChildElement(ParameterFile::ElementName(RegisterMap::Groups[group].Name));
    if (groupElement.isNull())
        return std::nullopt;
    const QDomElement registerElement = groupElement.firstChildElement(ParameterFile::ElementName(registerName));
    if (registerElement.isNull())
        return std::nullopt;
    // An empty element yields an empty string, not nothing; StoreValueText then refuses it as not
    // a value.
    return registerElement.text();
}
