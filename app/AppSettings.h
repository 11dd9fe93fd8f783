// The tool's own settings: a small XML document kept in memory while the
// program runs, read from Configuration/config.xml below the working directory
// (or from the user's configuration folder, app/InstallPlaces.h) at start and written back whole at exit. Its live content is one steps-per-unit
// value for each of the three parameter monitors.
#pragma once

#include <QDomDocument>
#include <QDomElement>
#include <QIODevice>
#include <QString>

class TAppSettings {
public:
    static constexpr int MonitorWindowCount = 3;

    // baseDirectory: the working directory when the main window was created.
    explicit TAppSettings(const QString& baseDirectory);
    // Settings kept in the file `filePath` itself, such as config.xml in the
    // user's configuration folder.
    static TAppSettings AtFile(const QString& filePath);

    // Loads the file when it exists; otherwise creates the file's folder
    // (one level) and builds the defaults in memory. A file that does not
    // parse is moved aside as config.xml.broken (an older one is replaced)
    // and the defaults are used. Returns a note for the user about that,
    // empty when there is nothing to say.
    QString Load();
    // Writes the whole document to a new file that replaces the old one only
    // once it is complete: a full disk or a kill halfway leaves the old file.
    // False when it cannot, with the reason for the user in `failure`; also
    // false when an unreadable file could not be moved aside (it is kept, and
    // the user was told at start: `failure` stays empty).
    bool Save(QString* failure = nullptr) const;

    // Replaces the whole document by the default one; nothing is written.
    void BuildDefaultSettings();

    QString FilePath() const { return filePath; }
    QDomDocument& Document() { return document; }
    QDomElement Root() const { return document.documentElement(); }

    // The StepsPerUnit element of monitor `windowNumber`. A missing or
    // unreadable entry resets the document to its defaults first, which loses
    // the other monitors' values, as the tool has always done.
    QDomElement MonitorStepsElement(int windowNumber);
    // The text of that element.
    QString MonitorStepsText(int windowNumber) { return MonitorStepsElement(windowNumber).text(); }
    // Stores a new value in monitor `windowNumber`'s entry; false (nothing
    // stored) when the entry is missing or unreadable.
    bool StoreMonitorSteps(int windowNumber, double stepsPerUnit);

    // Whether closing the program with configuration writes only in the
    // drive's RAM asks first: yes unless the root holds
    // <AskOnCloseWithRamOnlyChanges>0</AskOnCloseWithRamOnlyChanges>.
    // Files without the element (all older ones) ask.
    bool AskOnCloseWithRamOnlyChanges() const;
    // Whether a lost drive is watched for and taken up again when it
    // answers: yes unless the root holds
    // <ReconnectAutomatically>0</ReconnectAutomatically>.
    bool ReconnectAutomatically() const;

private:
    TAppSettings() = default;
    QString filePath;
    QDomDocument document;
    bool keepFile = false;  // an unreadable file is still there: never write over it
};

// The StepsPerUnit element of monitor `windowNumber` in `root`, or a null
// element when there is no usable entry (no frmParameters with that WindowNum,
// or its StepsPerUnit missing or empty).
QDomElement FindMonitorStepsElement(const QDomElement& root, int windowNumber);

// Writes the document with an XML declaration, each element on its own line
// and one tab per nesting level.
bool WriteIndentedXml(QIODevice& device, const QDomDocument& document);

// Stores a steps-per-unit value in the shortest plain decimal form that
// reads back exactly (1000000, 2500.25, 0.0001; never an exponent).
void StoreStepsPerUnit(QDomElement& stepsElement, double stepsPerUnit);
