/*
 * Runs the IO and jog window. Construction first reads the IO configuration and manual IO groups
 * synchronously. It then builds one list row per JogLogic signal under Inputs and Outputs and
 * starts a timer that queues one read of the manual IO group at a time. Each read's completion
 * redraws the functions, the icons and the servo caption from the register image. Manual/Auto, Set
 * and Clr read the manual IO group again synchronously and write one changed bit of the selected
 * signal's register. The jog controls are only shown as not commandable. A failed read, or the
 * host leaving the Online state, closes the window.
 */
#include "monitor/Frmhjog.h"

#include "comm/Thmodcomm.h"
#include "comm/WriteValue.h"
#include "windowkit/AccessibleNames.h"
#include "windowkit/ListGroups.h"
#include "windowkit/NotCommandable.h"
#include "windowkit/PagesAndTimers.h"
#include "windowkit/Pictures.h"

#include <QApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <initializer_list>

using namespace JogLogic;

namespace {

// ShowServoState compares the button's text with these captions to skip updates when nothing
// changed.
const char* const ServoOnCaption = "Servo ON";
const char* const ServoOffCaption = "Servo OFF";
constexpr QSize JogPictureSize{64, 64};

// IconInactive, and any value not listed, falls through to the inactive picture.
QIcon ListIcon(Icon icon)
{
    switch (icon) {
    case IconManual:
        return QIcon(QString::fromLatin1(Pictures::IoManual));
    case IconAutomatic:
        return QIcon(QString::fromLatin1(Pictures::IoAutomatic));
    case IconInputActive:
        return QIcon(QString::fromLatin1(Pictures::IoInputActive));
    case IconOutputActive:
        return QIcon(QString::fromLatin1(Pictures::IoOutputActive));
    case IconInactive:
        break;
    }
    return QIcon(QString::fromLatin1(Pictures::IoInactive));
}

// A picture that lights up while the mouse is on its button.
QIcon HotPicture(const char* normal, const char* hot)
{
    QIcon icon(QString::fromLatin1(normal));
    icon.addFile(QString::fromLatin1(hot), JogPictureSize, QIcon::Active);
    return icon;
}

// The Manual and State cells show only an icon, in the middle of the cell.
class CentredIconDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Lets the style draw the cell's background and selection without the icon. It then paints the
    // icon centred in the whole cell, in selected mode when the row is selected.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem cell = option;
        initStyleOption(&cell, index);
        const QIcon icon = cell.icon;
        cell.icon = QIcon();
        cell.features &= ~QStyleOptionViewItem::HasDecoration;
        const QWidget* widget = option.widget;
        QStyle* style = widget != nullptr ? widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &cell, painter, widget);
        const QRect target = QStyle::alignedRect(cell.direction, Qt::AlignCenter, cell.decorationSize, cell.rect);
        icon.paint(painter, target, Qt::AlignCenter,
                   (cell.state & QStyle::State_Selected) != 0 ? QIcon::Selected : QIcon::Normal);
    }
};

// UserRole caches which icon a cell shows, so the refresh every 200 ms skips setIcon when nothing
// changed. The null-icon check stops a new item's default UserRole 0 from passing for an icon
// already set.
void SetCellIcon(QTreeWidgetItem* item, int column, Icon icon)
{
    if (item->data(column, Qt::UserRole).toInt() == icon && !item->icon(column).isNull())
        return;
    item->setIcon(column, ListIcon(icon));
    item->setData(column, Qt::UserRole, static_cast<int>(icon));
}

// Picture buttons are flat (auto-raised) until hovered and show their picture at 64×64.
QToolButton* NewPictureButton(const char* name, const QIcon& icon)
{
    auto* button = new QToolButton;
    button->setObjectName(QString::fromLatin1(name));
    button->setIcon(icon);
    button->setIconSize(JogPictureSize);
    button->setAutoRaise(true);
    return button;
}

}  // namespace

TfrmJog::TfrmJog(IToolWindowHost& host, QWidget* parent) : TToolWindow(host, QStringLiteral("frmJog"), parent)
{
    CreateControls();
    ConnectSignals();
    if (IsClosed())
        return;
    // The functions and the manual control words are read once before the
    // list is shown; a drive that does not answer them closes the window.
    // (A read that reports a failure shows a box, and the window may have
    // been closed meanwhile.)
    if (!Comm()->ReadGroup(GroupConfigInOut) || IsClosed() || !Comm()->ReadGroup(GroupManualIo) || IsClosed()) {
        CloseWindow();
        return;
    }
    // BuildList runs before the timer starts.
    BuildList();
    // The timer's reads refresh the rows, so it starts once they exist.
    UpdateTimer->start();
    // Queues the first manual IO read at once instead of waiting a full timer interval.
    PostManualIoRead();
}

TfrmJog::~TfrmJog() = default;

void TfrmJog::CreateControls()
{
    setWindowTitle(QStringLiteral("IO Control / JOG"));
    resize(592, 334);

    QGroupBox* ioBox = CreateIoGroup();
    QGroupBox* jogBox = CreateJogGroup();
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(ioBox, 1);
    layout->addWidget(jogBox);

    // Created stopped; the constructor starts it only after the list exists.
    UpdateTimer = NewWindowTimer(this, "UpdateTimer", UpdateIntervalMs);
}

void TfrmJog::CreateIoList()
{
    lvIO = new QTreeWidget;
    lvIO->setObjectName(QStringLiteral("lvIO"));
    lvIO->setColumnCount(5);
    lvIO->setHeaderLabels({QStringLiteral("#"), QStringLiteral("Pin"), QStringLiteral("Manual"),
                           QStringLiteral("State"), QStringLiteral("Function")});
    lvIO->headerItem()->setTextAlignment(ColumnManual, Qt::AlignCenter);
    lvIO->headerItem()->setTextAlignment(ColumnState, Qt::AlignCenter);
    lvIO->setColumnWidth(ColumnNumber, 60);
    lvIO->setColumnWidth(ColumnPin, 82);
    lvIO->setColumnWidth(ColumnManual, 56);
    lvIO->setColumnWidth(ColumnState, 48);
    lvIO->setColumnWidth(ColumnFunction, 80);
    lvIO->header()->setStretchLastSection(true);
    lvIO->header()->setSectionsMovable(false);
    lvIO->setSelectionMode(QAbstractItemView::SingleSelection);
    lvIO->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvIO->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvIO->setAllColumnsShowFocus(true);
    lvIO->setIndentation(14);
    // One delegate serves both icon columns; lvIO is its parent and owner.
    auto* centred = new CentredIconDelegate(lvIO);
    lvIO->setItemDelegateForColumn(ColumnManual, centred);
    lvIO->setItemDelegateForColumn(ColumnState, centred);
}

QGroupBox* TfrmJog::CreateIoGroup()
{
    CreateIoList();
    btnManAuto = new QPushButton(ListIcon(IconManual), QStringLiteral("Manual/Auto"));
    btnManAuto->setObjectName(QStringLiteral("btnManAuto"));
    btnSet = new QPushButton(ListIcon(IconInputActive), QStringLiteral("Set"));
    btnSet->setObjectName(QStringLiteral("btnSet"));
    btnClr = new QPushButton(ListIcon(IconInactive), QStringLiteral("Clr"));
    btnClr->setObjectName(QStringLiteral("btnClr"));

    auto* ioBox = new QGroupBox(QStringLiteral("Digital I/O"));
    ioBox->setObjectName(QStringLiteral("gbDigitalIO"));
    auto* ioLayout = new QVBoxLayout(ioBox);
    ioLayout->addWidget(lvIO, 1);
    auto* ioButtons = new QHBoxLayout;
    ioButtons->addWidget(btnManAuto);
    ioButtons->addWidget(btnSet);
    ioButtons->addWidget(btnClr);
    ioLayout->addLayout(ioButtons);
    return ioBox;
}

QGroupBox* TfrmJog::CreateJogGroup()
{
    btnServoOn = NewPictureButton("btnServoOn", QIcon(QString::fromLatin1(Pictures::ServoOff)));
    btnServoOn->setText(QString::fromLatin1(ServoOffCaption));
    btnServoOn->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    // Unlike the jog pictures, the servo button keeps its frame.
    btnServoOn->setAutoRaise(false);
    btnServoOn->setMinimumWidth(110);

    LabeledEdit1 = new QLineEdit(QStringLiteral("100"));
    LabeledEdit1->setObjectName(QStringLiteral("LabeledEdit1"));
    LabeledEdit2 = new QLineEdit(QStringLiteral("5.0"));
    LabeledEdit2->setObjectName(QStringLiteral("LabeledEdit2"));
    auto* speedLabel = new QLabel(QStringLiteral("Speed [RPM]"));
    SetBuddy(speedLabel, LabeledEdit1);
    auto* rampLabel = new QLabel(QStringLiteral("Ramp time [s]"));
    SetBuddy(rampLabel, LabeledEdit2);

    btnJogCcw = NewPictureButton("btnJogCcw", HotPicture(Pictures::JogCcw, Pictures::JogCcwHot));
    btnJogCw = NewPictureButton("btnJogCw", HotPicture(Pictures::JogCw, Pictures::JogCwHot));
    // The drive takes no jog commands over the link: the frame shows the
    // servo state and nothing in it passes for a working command.
    ShowAsNotCommandable(btnServoOn, QStringLiteral("Shows whether the drive's servo is on."));
    for (QWidget* control : std::initializer_list<QWidget*>{LabeledEdit1, LabeledEdit2, btnJogCcw, btnJogCw})
        ShowAsNotCommandable(control);

    auto* jogBox = new QGroupBox(QStringLiteral("Jog"));
    jogBox->setObjectName(QStringLiteral("gbJog"));
    auto* jogLayout = new QGridLayout(jogBox);
    jogLayout->addWidget(btnServoOn, 0, 0, 1, 2, Qt::AlignHCenter);
    jogLayout->addWidget(speedLabel, 1, 0, 1, 2);
    jogLayout->addWidget(LabeledEdit1, 2, 0, 1, 2);
    jogLayout->addWidget(rampLabel, 3, 0, 1, 2);
    jogLayout->addWidget(LabeledEdit2, 4, 0, 1, 2);
    jogLayout->addWidget(btnJogCcw, 5, 0, Qt::AlignHCenter);
    jogLayout->addWidget(btnJogCw, 5, 1, Qt::AlignHCenter);
    jogLayout->setRowStretch(6, 1);
    return jogBox;
}

void TfrmJog::ConnectSignals()
{
    connect(UpdateTimer, &QTimer::timeout, this, &TfrmJog::UpdateTimerTimer);
    connect(btnManAuto, &QPushButton::clicked, this, &TfrmJog::btnManAutoClick);
    connect(btnSet, &QPushButton::clicked, this, &TfrmJog::btnSetClick);
    connect(btnClr, &QPushButton::clicked, this, &TfrmJog::btnClrClick);
}

// rowItems maps each JogLogic row to its item. The group headers are not in it, so selecting a
// header gives no row in SelectedRow.
void TfrmJog::BuildList()
{
    lvIO->clear();
    QTreeWidgetItem* inputs = AddListGroup(lvIO, QStringLiteral("Inputs"));
    QTreeWidgetItem* outputs = AddListGroup(lvIO, QStringLiteral("Outputs"));
    for (int row = 0; row < RowCount; ++row) {
        const Signal& signal = SignalOf(row);
        auto* item = new QTreeWidgetItem(signal.output ? outputs : inputs,
                                         {QString::number(signal.number), QString::fromLatin1(signal.pin)});
        item->setTextAlignment(ColumnManual, Qt::AlignCenter);
        // These are placeholder icons; RefreshIoStates below overwrites them from the register
        // image.
        SetCellIcon(item, ColumnManual, IconAutomatic);
        SetCellIcon(item, ColumnState, IconInactive);
        rowItems[static_cast<std::size_t>(row)] = item;
    }
    lvIO->expandAll();
    RefreshIoFunctions();
    // The manual IO group has just been read and the input and output words
    // come with the Monitor poll: the states can be shown at once.
    RefreshIoStates();
    ShowServoState();
}

void TfrmJog::RefreshIoFunctions()
{
    // rowItems[0] is null until BuildList has run. This guard covers a call from outside, such as
    // an upload, before the list exists. Text is set only when it changed.
    if (!Comm() || rowItems[0] == nullptr)
        return;
    for (int row = 0; row < RowCount; ++row) {
        const QString text = FunctionText(row, Comm()->RegisterImage[ConfigRegister(row)].UValue);
        QTreeWidgetItem* item = rowItems[static_cast<std::size_t>(row)];
        if (item->text(ColumnFunction) != text)
            item->setText(ColumnFunction, text);
    }
}

void TfrmJog::RefreshIoStates()
{
    const TThModComm& image = *Comm();
    // Inputs word, outputs word, and the manual-control words of row 0 and of row InputCount,
    // which IconsOf combines into each row's icons.
    const IoWords words{image.RegisterImage[RegDigitalInputs].UValue, image.RegisterImage[RegDigitalOutputs].UValue,
                        image.RegisterImage[ManualControlOf(0).manualRegister].UValue,
                        image.RegisterImage[ManualControlOf(InputCount).manualRegister].UValue};
    for (int row = 0; row < RowCount; ++row) {
        const RowIcons icons = IconsOf(row, words);
        QTreeWidgetItem* item = rowItems[static_cast<std::size_t>(row)];
        SetCellIcon(item, ColumnManual, icons.manual);
        SetCellIcon(item, ColumnState, icons.state);
    }
}

void TfrmJog::RefreshAfterUpload()
{
    // The uploaded functions reach the register image only with a read of the
    // IO configuration, and the IO signal window that reads it too may be closed.
    if (IsClosed() || !Comm())
        return;
    if (!Comm()->ReadGroup(GroupConfigInOut)) {
        CloseWindow();
        return;
    }
    if (!IsClosed())
        RefreshIoFunctions();
}

void TfrmJog::PostManualIoRead()
{
    // readPending becomes true only if the post was accepted. A refused post lets the next timer
    // tick try again.
    if (readPending)
        return;
    readPending = Comm()->PostGroupRead(GroupManualIo, Completion<&TfrmJog::ManualIoRead>(this));
}

void TfrmJog::ManualIoRead(TThModComm&)
{
    // Cleared first, so the timer can queue the next read once this completion has run.
    readPending = false;
    RefreshIoFunctions();
    RefreshIoStates();
    ShowServoState();
}

void TfrmJog::UpdateTimerTimer()
{
    // Any host state other than Online closes the window, not just a lost link.
    if (Host().State() != Online) {
        CloseWindow();
        return;
    }
    PostManualIoRead();
}

int TfrmJog::SelectedRow() const
{
    // Returns -1 with nothing selected or with a group header selected.
    const QList<QTreeWidgetItem*> selected = lvIO->selectedItems();
    if (selected.isEmpty())
        return -1;
    for (int row = 0; row < RowCount; ++row) {
        if (rowItems[static_cast<std::size_t>(row)] == selected.constFirst())
            return row;
    }
    return -1;
}

// The drive keeps manual control and forced states across a lost link and a
// restart of this program: a button changes one bit of the word the drive
// holds, read just before, so it never releases a signal it was not pressed
// for. A write the drive did not take is told at once; the list shows the
// drive's answer with the next read of the group.
bool TfrmJog::ReadManualIo()
{
    // ReadGroup can show a box and let the window be deleted meanwhile. The QPointer turns null
    // then, and no member is touched afterwards.
    const QPointer<TfrmJog> alive(this);
    if (!Comm()->ReadGroup(GroupManualIo)) {
        if (!alive.isNull())
            CloseWindow();
        return false;
    }
    return !alive.isNull() && !IsClosed();
}

void TfrmJog::btnManAutoClick()
{
    // Reads before looking at the selection, so the toggle uses the drive's current word. XOR
    // flips just this signal's bit: word 0b0101 with bit 0b0100 becomes 0b0001.
    if (!ReadManualIo())
        return;
    const int row = SelectedRow();
    if (row < 0)
        return;
    const ManualControl control = ManualControlOf(row);
    WriteValueOrTell(*Comm(), control.manualRegister,
                     Comm()->RegisterImage[control.manualRegister].UValue ^ control.bit);
}

void TfrmJog::Force(bool on)
{
    const int row = SelectedRow();
    // Unlike Manual/Auto, the selection is checked first, so nothing is read when no row is
    // selected.
    if (row < 0 || !ReadManualIo())
        return;
    const ManualControl control = ManualControlOf(row);
    const std::uint32_t states = Comm()->RegisterImage[control.stateRegister].UValue;
    // Only this signal's bit changes. For example, states 0b0010 with bit 0b1000 becomes 0b1010 on
    // Set and stays 0b0010 on Clr.
    WriteValueOrTell(*Comm(), control.stateRegister, on ? (states | control.bit) : (states & ~control.bit));
}

void TfrmJog::btnSetClick()
{
    Force(true);
}

void TfrmJog::btnClrClick()
{
    Force(false);
}

void TfrmJog::ShowServoState()
{
    // Counts as on only when the status equals DriveStatusRunning exactly. The caption check below
    // skips reloading the icon on every refresh.
    const bool on = Comm()->RegisterImage[RegDriveStatus].UValue == DriveStatusRunning;
    const QString caption = QString::fromLatin1(on ? ServoOnCaption : ServoOffCaption);
    if (btnServoOn->text() == caption)
        return;
    btnServoOn->setText(caption);
    btnServoOn->setIcon(QIcon(QString::fromLatin1(on ? Pictures::ServoOn : Pictures::ServoOff)));
}
