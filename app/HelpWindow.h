// The user guide inside the tool: HTML pages shown in a text browser, so
// help works without a browser or a viewer for compiled help files.
#pragma once

#include <QUrl>
#include <QWidget>

class QTextBrowser;

// The guide's page about the window whose object name is given, "index.html"
// for the main window and anything the guide has no page for.
QString GuidePageFor(const QString& windowObjectName);

class THelpWindow : public QWidget {
    Q_OBJECT
public:
    // `guideFolder` holds index.html and the other pages; empty: no guide
    // was found, and the window says so.
    THelpWindow(const QString& guideFolder, QWidget* parent = nullptr);

    // Shows `page` (a file name in the guide folder, with an optional
    // "#section"), raises the window and gives it the focus.
    void ShowPage(const QString& page);
    QUrl CurrentPage() const;

private:
    QString guideFolder;
    QTextBrowser* browser = nullptr;
};
