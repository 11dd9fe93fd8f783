#include "params/ParameterFileWriter.h"

#include "params/ParameterFormat.h"

#include <QXmlStreamWriter>

namespace ParameterFile {

namespace {

// Written with the stream writer rather than a DOM: a DOM keeps attributes
// unordered, and the file puts Firmware_Version before Date. The writer never
// writes an XML declaration unless asked to.
QByteArray IndentedText(const TRegisterImage& image, const QDateTime& moment, const QLocale& locale)
{
    QByteArray text;
    QXmlStreamWriter xml(&text);
    xml.setAutoFormatting(true);
    xml.setAutoFormattingIndent(-1);  // one tab per level
    xml.writeStartElement(QString::fromLatin1(RootElement));
    xml.writeAttribute(QString::fromLatin1(FirmwareVersionAttribute),
                       QString::number(image.RegisterImage[RegFirmwareVersion].UValue));
    xml.writeAttribute(QString::fromLatin1(DateAttribute), DateText(moment, locale));

    const QChar separator = locale.decimalPoint().at(0);
    for (int group = RegisterMap::FirstConfigGroup; group <= RegisterMap::LastConfigGroup; ++group) {
        const RegisterGroup& g = RegisterMap::Groups[group];
        xml.writeStartElement(ElementName(g.Name));
        for (int reg = g.Start; reg < g.Start + g.Count; ++reg) {
            const RegisterEntry& entry = image.RegisterImage[reg];
            if (entry.Access != AccessHighWord)
                xml.writeTextElement(ElementName(entry.Name), RegisterValueFileText(entry, separator));
        }
        xml.writeEndElement();
    }
    xml.writeEndElement();
    return text;
}

// The stream writer starts with a line break and ends lines with LF; no
// value text holds a line break.
QByteArray WithCrLf(const QByteArray& text)
{
    QList<QByteArray> lines = text.split('\n');
    lines.removeAll(QByteArray());
    return lines.join("\r\n") + "\r\n";
}

}  // namespace

QByteArray DocumentText(const TRegisterImage& image, const QDateTime& moment, const QLocale& locale)
{
    return WithCrLf(IndentedText(image, moment, locale));
}

}  // namespace ParameterFile
