/*
 * Maps a window's object name to a page of the user guide and shows guide pages in a separate
 * top-level window with a text browser and Back, Forward and Contents buttons. ShowPage builds a
 * local file URL from the guide folder and the page name, moves any text after '#' into the URL
 * fragment, then shows, raises and focuses the window. Back and Forward are enabled only while the
 * browser reports history in that direction. With an empty guide folder the browser keeps a fixed
 * notice, and ShowPage only brings the window up.
 */
#include "app/HelpWindow.h"

#include "app/Product.h"

#include <QDir>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace {

struct WindowPage {
    const char* objectNamePrefix;
    const char* page;
};

// Prefixes, because the parameter monitors are numbered (frmParameters0..2).
constexpr WindowPage WindowPages[] = {
    {"frmParameters", "monitor.html"},
    {"frmJog", "jog.html"},
    {"frmAlarms", "alarms.html"},
    {"frmMotorParams", "motor.html"},
    {"frmPIDTuning", "pid.html"},
    {"frmIOAssign", "io-signals.html"},
    {"frmComm", "communication.html"},
    {"frmAdvanced", "advanced.html"},
    {"frmCompare", "parameter-files.html#compare"},
    {"frmCfgLoad", "parameter-files.html#upload"},
    {"frmRecording", "recording.html"},
    {"frmFastScope", "fastscope.html"},
};

QPushButton* NewButton(const char* name, const QString& caption, QWidget* parent)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QString::fromLatin1(name));
    // With auto-default off, pressing Enter in the window does not press one of these buttons.
    button->setAutoDefault(false);
    return button;
}

}  // namespace

QString GuidePageFor(const QString& windowObjectName)
{
    // The first prefix match in table order wins: "frmParameters2" gives monitor.html, and a name
    // with no listed prefix gives index.html.
    for (const WindowPage& entry : WindowPages) {
        if (windowObjectName.startsWith(QLatin1String(entry.objectNamePrefix)))
            return QString::fromLatin1(entry.page);
    }
    return QStringLiteral("index.html");
}

THelpWindow::THelpWindow(const QString& guideFolder, QWidget* parent)
    : QWidget(parent, Qt::Window), guideFolder(guideFolder)
{
    setObjectName(QStringLiteral("frmHelp"));
    setWindowTitle(QStringLiteral("%1 Help").arg(QString::fromLatin1(Product::Name)));
    resize(820, 640);

    browser = new QTextBrowser(this);
    browser->setObjectName(QStringLiteral("HelpBrowser"));
    browser->setAccessibleName(QStringLiteral("User guide"));
    // Links to outside addresses open with the system handler instead of inside the guide browser.
    browser->setOpenExternalLinks(true);

    QPushButton* back = NewButton("btnBack", QStringLiteral("&Back"), this);
    QPushButton* forward = NewButton("btnForward", QStringLiteral("&Forward"), this);
    QPushButton* home = NewButton("btnHome", QStringLiteral("&Contents"), this);
    // Both buttons start disabled and follow the browser's history signals connected below.
    back->setEnabled(false);
    forward->setEnabled(false);
    connect(back, &QPushButton::clicked, browser, &QTextBrowser::backward);
    connect(forward, &QPushButton::clicked, browser, &QTextBrowser::forward);
    connect(home, &QPushButton::clicked, this, [this] { ShowPage(QStringLiteral("index.html")); });
    connect(browser, &QTextBrowser::backwardAvailable, back, &QPushButton::setEnabled);
    connect(browser, &QTextBrowser::forwardAvailable, forward, &QPushButton::setEnabled);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(back);
    buttons->addWidget(forward);
    buttons->addWidget(home);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    layout->addWidget(browser);

    if (guideFolder.isEmpty())
        browser->setHtml(QStringLiteral("<p>The user guide is not installed.</p>"));
}

void THelpWindow::ShowPage(const QString& page)
{
    if (!guideFolder.isEmpty()) {
        // For "parameter-files.html#compare" the hash is at index 20, so the file is
        // parameter-files.html and the fragment is "compare".
        const qsizetype hash = page.indexOf(QLatin1Char('#'));
        QUrl url = QUrl::fromLocalFile(QDir(guideFolder).filePath(hash < 0 ? page : page.left(hash)));
        if (hash >= 0)
            url.setFragment(page.mid(hash + 1));
        browser->setSource(url);
    }
    // The window is shown even without a guide folder, so the not-installed notice becomes
    // visible.
    show();
    raise();
    activateWindow();
    // Focus goes to the browser, so keyboard scrolling works at once.
    browser->setFocus();
}

QUrl THelpWindow::CurrentPage() const
{
    return browser->source();
}
