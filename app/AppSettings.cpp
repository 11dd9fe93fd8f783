/*
 * Holds the tool's settings as a DOM tree. Load fills it from the file or builds a default tree,
 * the accessors read on/off switches and the per-monitor steps entries, and Save writes the whole
 * tree, tab-indented, through a QSaveFile. The default tree is a root with empty window elements
 * and one frmParameters element per monitor, WindowNum 0 to MonitorWindowCount-1, each holding
 * StepsPerUnit 1000. keepFile, set by Load when an unreadable file cannot be moved aside, makes
 * every later Save return false without writing.
 */
#include "app/AppSettings.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSaveFile>
#include <QXmlStreamWriter>

namespace {

const char* const RootName = "Dizudi_RIDAroviManager";
const char* const MonitorElement = "frmParameters";
const char* const WindowNumAttribute = "WindowNum";
const char* const StepsElement = "StepsPerUnit";
const char* const DefaultSteps = "1000";
const char* const AskOnCloseElement = "AskOnCloseWithRamOnlyChanges";
const char* const ReconnectElement = "ReconnectAutomatically";

// A switch in the root that is on unless it holds 0; files without it (all
// older ones) leave it on.
bool SwitchOn(const QDomElement& root, const char* name)
{
    const QDomElement element = root.firstChildElement(QString::fromLatin1(name));
    // A missing element reads as on, and so does any text other than 0, including empty text or
    // "false"; only "0", with or without surrounding blanks, reads as off.
    return element.isNull() || element.text().trimmed() != QLatin1String("0");
}

void WriteNode(QXmlStreamWriter& out, const QDomNode& node)
{
    // The tree is copied recursively. Elements with their attributes, text, CDATA, comments and
    // processing instructions are written, and every other node type is dropped.
    for (QDomNode child = node.firstChild(); !child.isNull(); child = child.nextSibling()) {
        switch (child.nodeType()) {
        case QDomNode::ElementNode: {
            const QDomElement e = child.toElement();
            out.writeStartElement(e.tagName());
            const QDomNamedNodeMap attributes = e.attributes();
            for (int i = 0; i < attributes.count(); ++i) {
                const QDomAttr a = attributes.item(i).toAttr();
                out.writeAttribute(a.name(), a.value());
            }
            WriteNode(out, e);
            out.writeEndElement();
            break;
        }
        case QDomNode::TextNode:
            out.writeCharacters(child.nodeValue());
            break;
        case QDomNode::CDATASectionNode:
            out.writeCDATA(child.nodeValue());
            break;
        case QDomNode::CommentNode:
            out.writeComment(child.nodeValue());
            break;
        case QDomNode::ProcessingInstructionNode: {
            const QDomProcessingInstruction pi = child.toProcessingInstruction();
            if (pi.target() != QLatin1String("xml"))  // the writer puts its own declaration
                out.writeProcessingInstruction(pi.target(), pi.data());
            break;
        }
        default:
            break;
        }
    }
}

}  // namespace

bool WriteIndentedXml(QIODevice& device, const QDomDocument& document)
{
    QXmlStreamWriter out(&device);
    out.setAutoFormatting(true);
    out.setAutoFormattingIndent(-1);  // one tab per level
    out.writeStartDocument();
    // The document itself is passed as the starting node, so comments and processing instructions
    // outside the root element are written too.
    WriteNode(out, document);
    out.writeEndDocument();
    // The result reflects only errors the stream writer itself recorded.
    return !out.hasError();
}

TAppSettings::TAppSettings(const QString& baseDirectory)
    : filePath(QDir(baseDirectory).filePath(QStringLiteral("Configuration/config.xml")))
{}

TAppSettings TAppSettings::AtFile(const QString& filePath)
{
    TAppSettings settings;
    settings.filePath = filePath;
    return settings;
}

QString TAppSettings::Load()
{
    QFile file(filePath);
    if (!file.exists()) {
        // Only the last folder level is created, and the result is not checked; a folder that
        // cannot be made shows up later as a failure in Save.
        QDir().mkdir(QFileInfo(filePath).absolutePath());
        BuildDefaultSettings();
        // A missing file is the normal first run, so there is no note for the user.
        return {};
    }
    // A file that cannot be opened and a file that does not parse both take the path below.
    if (file.open(QIODevice::ReadOnly) && document.setContent(&file))
        return {};
    // The file is closed before the rename and removal below act on it.
    file.close();
    // Written back at exit, the defaults would replace whatever a person put
    // into the file by hand: it is kept aside, one copy, the latest.
    BuildDefaultSettings();
    const QString aside = filePath + QStringLiteral(".broken");
    // Any older aside copy is removed first, so the rename has a free name and only the latest
    // broken file is kept.
    QFile::remove(aside);
    // When the rename fails, a copy followed by removing the original leaves the same result.
    if (QFile::rename(filePath, aside) || QFile::copy(filePath, aside)) {
        QFile::remove(filePath);
        return QStringLiteral("%1 could not be read; it is kept as %2 and the default settings are used.")
            .arg(QFileInfo(filePath).fileName(), QFileInfo(aside).fileName());
    }
    // Neither move worked, so the unreadable file stays in place and Save must never replace it.
    keepFile = true;
    return QStringLiteral("%1 could not be read; the default settings are used and will not be saved.")
        .arg(QFileInfo(filePath).fileName());
}

bool TAppSettings::Save(QString* failure) const
{
    // Nothing is written and `failure` is left untouched; the user was told about this at load
    // time.
    if (keepFile)
        return false;
    QByteArray text;
    QBuffer buffer(&text);
    buffer.open(QIODevice::WriteOnly);
    // The document is serialised into memory first, so its exact byte count is known for the check
    // below.
    WriteIndentedXml(buffer, document);
    // Unbuffered, a write the disk cuts short shows in its count: through
    // the buffer, Qt can take a file cut short for a complete one and put it
    // in place of the old file.
    QSaveFile file(filePath);
    const bool opened = file.open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    // A write that returns fewer bytes than the text holds counts as incomplete, and then commit
    // is never called.
    const bool whole = opened && file.write(text) == text.size();
    if (whole && file.commit())
        return true;
    if (failure != nullptr) {
        // A short write with no error code gets its own reason; every other failure uses the
        // file's error text.
        const QString reason = opened && !whole && file.error() == QFileDevice::NoError
                                   ? QStringLiteral("the disk took only part of it")
                                   : file.errorString();
        *failure = QStringLiteral("The settings could not be saved to %1: %2")
                       .arg(QDir::toNativeSeparators(filePath), reason);
    }
    return false;  // an uncommitted file goes away, the old one stays
}

void TAppSettings::BuildDefaultSettings()
{
    // The old tree is discarded. A QDomElement obtained before this call still refers to that old
    // tree, not to the new one.
    document = QDomDocument();
    QDomElement root = document.createElement(QString::fromLatin1(RootName));
    document.appendChild(root);
    const auto addEmpty = [&](const char* name) {
        root.appendChild(document.createElement(QString::fromLatin1(name)));
    };
    addEmpty("frmAdvanced");
    addEmpty("frmAlarms");
    addEmpty("frmConfigLoad");
    addEmpty("frmIOAssign");
    addEmpty("frmJog");
    addEmpty("frmMotorParams");
    // The monitor entries sit between frmMotorParams and frmPIDTuning, and the numbers 0 to 2 are
    // written as attribute text.
    for (int n = 0; n < MonitorWindowCount; ++n) {
        QDomElement monitor = document.createElement(QString::fromLatin1(MonitorElement));
        monitor.setAttribute(QString::fromLatin1(WindowNumAttribute), QString::number(n));
        QDomElement steps = document.createElement(QString::fromLatin1(StepsElement));
        steps.appendChild(document.createTextNode(QString::fromLatin1(DefaultSteps)));
        monitor.appendChild(steps);
        root.appendChild(monitor);
    }
    addEmpty("frmPIDTuning");
    addEmpty("frmMain");
}

bool TAppSettings::AskOnCloseWithRamOnlyChanges() const
{
    return SwitchOn(Root(), AskOnCloseElement);
}

bool TAppSettings::ReconnectAutomatically() const
{
    return SwitchOn(Root(), ReconnectElement);
}

QDomElement TAppSettings::MonitorStepsElement(int windowNumber)
{
    QDomElement steps = FindMonitorStepsElement(Root(), windowNumber);
    if (steps.isNull()) {
        // After the reset, windows 0 to 2 find their fresh 1000 entry; any other number still gets
        // a null element.
        BuildDefaultSettings();
        steps = FindMonitorStepsElement(Root(), windowNumber);
    }
    return steps;
}

bool TAppSettings::StoreMonitorSteps(int windowNumber, double stepsPerUnit)
{
    QDomElement steps = FindMonitorStepsElement(Root(), windowNumber);
    // Unlike MonitorStepsElement, this does not reset the document, so a bad entry stores nothing.
    if (steps.isNull())
        return false;
    StoreStepsPerUnit(steps, stepsPerUnit);
    return true;
}

QDomElement FindMonitorStepsElement(const QDomElement& root, int windowNumber)
{
    // The attribute is compared as text, so WindowNum "01" does not match window 1.
    const QString wanted = QString::number(windowNumber);
    for (QDomElement e = root.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        if (e.tagName() != QLatin1String(MonitorElement) || !e.hasAttribute(QString::fromLatin1(WindowNumAttribute)))
            continue;
        if (e.attribute(QString::fromLatin1(WindowNumAttribute)) != wanted)
            continue;
        // The first matching entry decides, usable or not.
        QDomElement steps = e.firstChildElement(QString::fromLatin1(StepsElement));
        // An entry with no StepsPerUnit child, or one whose text is empty, ends the search with a
        // null element.
        if (steps.isNull() || steps.text().isEmpty())
            return {};
        return steps;
    }
    return {};
}

void StoreStepsPerUnit(QDomElement& stepsElement, double stepsPerUnit)
{
    // The C locale always writes a dot as the decimal separator, whatever the user's locale:
    // 2500.25 becomes "2500.25" and 1e6 becomes "1000000".
    const QString text = QLocale::c().toString(stepsPerUnit, 'f', QLocale::FloatingPointShortest);
    QDomNode child = stepsElement.firstChild();
    // When the first child is text, only its value is replaced and any later siblings stay;
    // otherwise all children are cleared and one new text node is added.
    if (child.isText()) {
        child.setNodeValue(text);
        return;
    }
    while (stepsElement.hasChildNodes())
        stepsElement.removeChild(stepsElement.firstChild());
    stepsElement.appendChild(stepsElement.ownerDocument().createTextNode(text));
}
