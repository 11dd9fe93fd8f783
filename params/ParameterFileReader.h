// Reads a parameter file for an upload: any root name, with or without a
// byte-order mark and an XML declaration; groups and registers are found by
// exact element name wherever they stand; anything else is ignored.
#pragma once

#include <QDomDocument>
#include <QLocale>
#include <QString>
#include <cstdint>
#include <optional>

class TParameterFileReader {
public:
    explicit TParameterFileReader(const QLocale& locale = QLocale::system());

    // Each returns false and leaves the cause in ErrorText().
    bool Load(const QString& fileName);
    bool LoadText(const QByteArray& text);
    // "Firmware_Version" as a decimal integer and "Date" under the reader's
    // regional settings; the date is only checked.
    bool ReadHeader();

    std::uint32_t FirmwareVersion() const { return firmwareVersion; }
    const QString& ErrorText() const { return errorText; }
    const QLocale& Locale() const { return locale; }

    // Text of the register's element in the group's element, the first of each
    // name; nothing when either element is missing.
    std::optional<QString> RegisterText(int group, const char* registerName) const;

private:
    QLocale locale;
    QDomDocument document;
    std::uint32_t firmwareVersion = 0;
    QString errorText;
};
