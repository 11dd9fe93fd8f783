/*
 * An alarm tool window with reset and history buttons, a status line and a list of alarms and
 * warnings. A timer calls Refresh at a fixed interval; Refresh reads the alarm, warning and status
 * registers through the comm object, rebuilds the list only when its rows change, and updates the
 * status line. The reset button writes the reset register and shows a message if that fails.
 * Controls are built and connected first; the first refresh and the timer start follow only when
 * the window is not closed.
 */
#include "monitor/Frmhalarms.h"

#include "comm/Thmodcomm.h"
#include "comm/WriteValue.h"
#include "core/UserPrompts.h"
#include "windowkit/Pictures.h"

#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace AlarmList;

namespace {

enum Column { ColumnType = 0, ColumnTime = 1, ColumnDescription = 2 };

QIcon AlarmImage(Icon icon)
{
    // The icon value indexes Pictures::AlarmImages, whose entry names the picture as Latin-1 text.
    return QIcon(QString::fromLatin1(Pictures::AlarmImages[icon]));
}

}  // namespace

TfrmAlarms::TfrmAlarms(IToolWindowHost& host, QWidget* parent) : TToolWindow(host, QStringLiteral("frmAlarms"), parent)
{
    CreateControls();
    ConnectSignals();
    // A closed window returns here with the timer stopped, so it never polls.
    if (IsClosed())
        return;
    lvAlarms->clear();
    Refresh();
    tmr->start();
}

TfrmAlarms::~TfrmAlarms() = default;

void TfrmAlarms::CreateControls()
{
    setWindowTitle(QStringLiteral("Alarms"));
    resize(392, 483);

    btnReset = new QPushButton(AlarmImage(IconReset), QStringLiteral("Alarm Reset"));
    btnReset->setObjectName(QStringLiteral("btnReset"));
    btnHistoryClr = new QPushButton(AlarmImage(IconHistory), QStringLiteral("History Clear"));
    btnHistoryClr->setObjectName(QStringLiteral("btnHistoryClr"));
    btnHistoryClr->setEnabled(false);  // the drive keeps no alarm history yet

    auto* bevel = new QFrame;
    bevel->setObjectName(QStringLiteral("bvInfo"));
    bevel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    lbInfo = new QLabel(QStringLiteral("Actual Status : READY"));
    lbInfo->setObjectName(QStringLiteral("lbInfo"));
    auto* bevelLayout = new QHBoxLayout(bevel);
    bevelLayout->setContentsMargins(6, 4, 6, 4);
    bevelLayout->addWidget(lbInfo);

    auto* top = new QFrame;
    top->setObjectName(QStringLiteral("pnlTop"));
    auto* topLayout = new QVBoxLayout(top);
    topLayout->setContentsMargins(0, 0, 0, 0);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnReset);
    buttons->addWidget(btnHistoryClr);
    buttons->addStretch(1);
    topLayout->addLayout(buttons);
    topLayout->addWidget(bevel);

    lvAlarms = new QTreeWidget;
    lvAlarms->setObjectName(QStringLiteral("lvAlarms"));
    lvAlarms->setColumnCount(3);
    lvAlarms->setHeaderLabels({QStringLiteral("Type"), QStringLiteral("Time"), QStringLiteral("Description")});
    lvAlarms->setRootIsDecorated(false);
    lvAlarms->setSelectionMode(QAbstractItemView::SingleSelection);
    lvAlarms->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvAlarms->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvAlarms->setUniformRowHeights(true);
    lvAlarms->setAllColumnsShowFocus(true);
    lvAlarms->header()->setStretchLastSection(true);
    lvAlarms->header()->setSectionsMovable(false);
    // The type column shows only the icon, so 40 pixels suffice.
    lvAlarms->setColumnWidth(ColumnType, 40);
    // The drive reports no alarm times yet: the column is there, but takes no room.
    lvAlarms->setColumnHidden(ColumnTime, true);

    // "&&" shows one ampersand; a single "&" would instead mark the next letter as a shortcut.
    gbList = new QGroupBox(QStringLiteral("Alarm && Warning List"));
    gbList->setObjectName(QStringLiteral("gbList"));
    auto* listLayout = new QVBoxLayout(gbList);
    listLayout->addWidget(lvAlarms);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(top);
    layout->addWidget(gbList, 1);

    // The timer is parented to the window, so it is destroyed with it, and only the constructor
    // starts it.
    tmr = new QTimer(this);
    tmr->setObjectName(QStringLiteral("tmr"));
    tmr->setInterval(RefreshIntervalMs);
}

void TfrmAlarms::ConnectSignals()
{
    connect(btnReset, &QPushButton::clicked, this, &TfrmAlarms::btnResetClick);
    connect(tmr, &QTimer::timeout, this, &TfrmAlarms::tmrTimer);
}

void TfrmAlarms::tmrTimer()
{
    Refresh();
}

void TfrmAlarms::Refresh()
{
    // Without a comm object nothing changes: the list and the status line keep their last content.
    if (!Comm())
        return;
    std::uint32_t alarms = 0;
    std::uint32_t warnings = 0;
    std::uint32_t status = 0;
    Comm()->GetValue(RegAlarmFlags, alarms);
    Comm()->GetValue(RegWarningFlags, warnings);
    Comm()->GetValue(RegDriveStatus, status);

    // The list is rebuilt only when the flags changed, so a selected row and
    // the scroll position stay put while nothing happens.
    std::vector<Row> rows = Rows(alarms, warnings);
    if (rows != shownRows) {
        lvAlarms->clear();
        for (const Row& row : rows) {
            // The item is created with the tree as its parent, which appends it. The type text is
            // empty so that only the icon shows, and the time column holds "-".
            auto* item = new QTreeWidgetItem(lvAlarms, {QString(), QStringLiteral("-"), row.description});
            item->setIcon(ColumnType, AlarmImage(row.icon));
        }
        shownRows = std::move(rows);
    }
    const QString line = StatusLine(status);
    // The line is compared first, so an unchanged text is not set again on every tick.
    if (lbInfo->text() != line)
        lbInfo->setText(line);
}

void TfrmAlarms::btnResetClick()
{
    // A missing comm object and a failed write give the same message.
    if (!Comm() || !WriteValue(*Comm(), RegAlarmReset, 1))
        ShowUserMessage(QStringLiteral("Alarm reset failed! (ModBus Thread Info)"));
}
