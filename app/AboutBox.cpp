/*
 * Builds the about dialog: a sunken panel with a clickable product picture, the product name in an
 * enlarged bold font, a version line stamped at compile time and a comments label, above a default
 * OK button that accepts the dialog. A left click on the picture opens the maker's web address
 * through the shared default-handler opener.
 */
#include "app/AboutBox.h"

#include "app/DesktopOpen.h"
#include "app/Product.h"
#include "windowkit/Pictures.h"

#include <QFrame>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

void TClickablePicture::mouseReleaseEvent(QMouseEvent* event)
{
    // The base handler runs first so QLabel keeps its own release handling.
    QLabel::mouseReleaseEvent(event);
    // The signal fires only when the release is inside the label, so pressing and then dragging
    // off the picture cancels the click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
}

QString VersionText()
{
    // __DATE__ and __TIME__ are fixed when this file is compiled, so the stamp tells when this
    // source file was last built, not the whole program.
    return QStringLiteral("Version %1 (built %2 %3)")
        .arg(QString::fromLatin1(RIDAROVI_VERSION), QString::fromLatin1(__DATE__), QString::fromLatin1(__TIME__));
}

TAboutBox::TAboutBox(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("AboutBox"));
    setWindowTitle(QStringLiteral("About"));
    // The dialog cannot be resized, so everything in both layouts below must fit in 298 by 218
    // pixels.
    setFixedSize(298, 218);

    auto* panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("Panel1"));
    panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);

    auto* programIcon = new TClickablePicture(panel);
    programIcon->setObjectName(QStringLiteral("ProgramIcon"));
    programIcon->setPixmap(QPixmap(QString::fromLatin1(Pictures::ProductPicture)));
    programIcon->setFixedSize(164, 51);
    programIcon->setCursor(Qt::PointingHandCursor);
    programIcon->setToolTip(QString::fromLatin1(Product::MakerWebAddress));

    auto* productName = new QLabel(QString::fromLatin1(Product::Name), panel);
    productName->setObjectName(QStringLiteral("ProductName"));
    QFont nameFont = productName->font();
    nameFont.setBold(true);
    // The inherited size is scaled by 1.3, for example 9 points becomes 11.7 points.
    nameFont.setPointSizeF(nameFont.pointSizeF() * 1.3);
    productName->setFont(nameFont);

    auto* version = new QLabel(VersionText(), panel);
    version->setObjectName(QStringLiteral("Version"));

    auto* comments = new QLabel(QStringLiteral("Comments"), panel);
    comments->setObjectName(QStringLiteral("Comments"));
    comments->setWordWrap(true);

    auto* panelLayout = new QVBoxLayout(panel);
    panelLayout->addWidget(programIcon, 0, Qt::AlignHCenter);
    panelLayout->addWidget(productName);
    panelLayout->addWidget(version);
    panelLayout->addWidget(comments);
    // The trailing stretch keeps the labels packed at the top of the panel when there is spare
    // height.
    panelLayout->addStretch();

    auto* okButton = new QPushButton(QStringLiteral("OK"), this);
    okButton->setObjectName(QStringLiteral("OKButton"));
    okButton->setDefault(true);

    auto* layout = new QVBoxLayout(this);
    // Stretch factor 1 gives the panel all spare height, while the button keeps its natural size
    // and stays centred.
    layout->addWidget(panel, 1);
    layout->addWidget(okButton, 0, Qt::AlignHCenter);
    // Focus given to the dialog goes on to the OK button.
    setFocusProxy(okButton);

    connect(okButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(programIcon, &TClickablePicture::clicked, this, &TAboutBox::ProgramIconClick);
}

void TAboutBox::ProgramIconClick()
{
    // The click goes through OpenWithDefaultHandler, so a replaced opener sees this address
    // instead of the system.
    OpenWithDefaultHandler(QUrl(QString::fromLatin1(Product::MakerWebAddress)));
}
