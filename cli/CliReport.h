// What a command tells: result lines for a person, the same result as one
// JSON document, and progress. Results go to standard output at the end,
// progress to standard error as it happens.
#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>

class TCliReport {
public:
    TCliReport(bool json, bool quiet) : json(json), quiet(quiet) {}

    void Line(const QString& text) { lines << text; }
    QJsonObject& Json() { return document; }
    void Progress(const QString& text) const;

    // Standard output: the JSON document or the lines.
    void Print() const;

private:
    bool json;
    bool quiet;
    QStringList lines;
    QJsonObject document;
};
