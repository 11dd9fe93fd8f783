#include "config/Frmhcomm.h"

#include "comm/Thmodcomm.h"
#include "comm/WriteValue.h"
#include "core/UserPrompts.h"
#include "windowkit/NamedWidget.h"

#include <QComboBox>
#include <QGroupBox>
#include <QPointer>
#include <QVBoxLayout>

TfrmComm::TfrmComm(IToolWindowHost& host, QWidget* parent) : TToolWindow(host, QStringLiteral("frmComm"), parent)
{
    CreateControls();
    if (IsClosed())
        return;
    FormCreate();
    // Only a pick of the user's writes; selecting the drive's value does not.
    connect(cbCANAddress, &QComboBox::activated, this, &TfrmComm::cbCANAddressChange);
}

TfrmComm::~TfrmComm() = default;

void TfrmComm::CreateControls()
{
    setWindowTitle(QStringLiteral("Communication"));
    auto* group = NewNamed<QGroupBox>("gbCANAddress", QStringLiteral("Can Node Address"));
    cbCANAddress = NewNamed<QComboBox>("cbCANAddress");
    for (int address = 0; address < NodeAddressCount; ++address)
        cbCANAddress->addItem(QString::asprintf("0x%02X", address));
    cbCANAddress->setCurrentIndex(-1);
    auto* groupLayout = new QVBoxLayout(group);
    groupLayout->addWidget(cbCANAddress);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addWidget(group);
    layout->addStretch();
    setFixedSize(220, sizeHint().height());
}

void TfrmComm::FormCreate()
{
    TThModComm& comm = *Comm();
    // A drive that did not answer has told the user already; an address
    // from an old image would only look like the drive's.
    if (!comm.ReadGroup(GroupConfigMisc))
        return;
    std::int32_t value = 0;
    comm.GetValue(RegCanNodeId, value);
    if (value >= 0 && value < NodeAddressCount) {
        driveAddress = value;
        cbCANAddress->setCurrentIndex(value);
    } else {
        ShowUserMessage(QStringLiteral("CAN Node ID out of range!"));
    }
}

void TfrmComm::cbCANAddressChange(int index)
{
    if (IsClosed())
        return;
    const std::shared_ptr<TThModComm> comm = OnlineComm();
    if (!comm) {
        cbCANAddress->setCurrentIndex(driveAddress);
        ShowErrorMessage(QStringLiteral("Not connected: the CAN node address was not written."));
        return;
    }
    // A failed write is the communication thread's to report.
    const QPointer<TfrmComm> alive(this);
    const bool written = WriteValue(*comm, RegCanNodeId, index);
    if (alive.isNull() || IsClosed())
        return;
    if (written)
        driveAddress = index;
    cbCANAddress->setCurrentIndex(driveAddress);
}
