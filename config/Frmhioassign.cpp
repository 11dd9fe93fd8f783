/*
 * Lets the user set the function and inversion of each IO signal through a context menu on a list
 * grouped into inputs and outputs. The constructor builds the list and the menu, reads the IO
 * configuration group, and fills the list; a failed read closes the window. rowItems links each
 * signal row to its list item. The register image in Comm() supplies every value shown, so each
 * write made through WriteEach is followed by RefreshSignals, which reads the group again before
 * redrawing. UpdatePopup works out the menu's visible and ticked items from the selection and the
 * register words. Steps after a read or write check IsClosed or a QPointer again, because a box
 * shown meanwhile can let the window close.
 */
#include "config/Frmhioassign.h"

#include "comm/Thmodcomm.h"
#include "comm/WriteValue.h"
#include "core/Ridaroviregisters.h"
#include "core/UserPrompts.h"
#include "core/ValueTexts.h"
#include "windowkit/ListGroups.h"
#include "windowkit/Pictures.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QGroupBox>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMenu>
#include <QPointer>
#include <QSignalBlocker>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

using namespace IoAssign;
using IoSignals::ConfigRegister;
using IoSignals::IsOutputRow;
using IoSignals::RowCount;

namespace {

// Each value is an index into Pictures::IoSignalImages.
enum ListImage { ImageInput = 0, ImageOutput = 1, ImageInverted = 2 };

QIcon ListIcon(ListImage image)
{
    return QIcon(QString::fromLatin1(Pictures::IoSignalImages[image]));
}

// The keys that open the function menu from the keyboard: the menu key,
// Shift+F10, and Enter, which picks the selected signals.
bool IsContextMenuKey(const QKeyEvent& key)
{
    // The keypad flag is masked out so keypad Enter counts like Return. Any other modifier rules
    // the key out, and F10 counts only with Shift alone.
    const Qt::KeyboardModifiers modifiers = key.modifiers() & ~Qt::KeypadModifier;
    return ((key.key() == Qt::Key_Menu || key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter) &&
            modifiers == Qt::NoModifier) ||
           (key.key() == Qt::Key_F10 && modifiers == Qt::ShiftModifier);
}

}  // namespace

TfrmIOAssign::TfrmIOAssign(IToolWindowHost& host, QWidget* parent)
    : TToolWindow(host, QStringLiteral("frmIOAssign"), parent)
{
    CreateControls();
    CreateMenu();
    ConnectSignals();
    // Nothing is read when the window is already closed at this point.
    if (IsClosed())
        return;
    // (A read that reports a failure shows a box, and the window may have been
    // closed meanwhile.)
    if (!Comm()->ReadGroup(GroupConfigInOut) || IsClosed()) {
        CloseWindow();
        return;
    }
    BuildList();
    // RefreshSignals reads the group a second time before it draws the values.
    RefreshSignals();
}

TfrmIOAssign::~TfrmIOAssign() = default;

void TfrmIOAssign::CreateControls()
{
    setWindowTitle(QStringLiteral("I/O Functions"));
    resize(ClientSize);

    lvSignals = new QTreeWidget;
    lvSignals->setObjectName(QStringLiteral("lvSignals"));
    lvSignals->setColumnCount(4);
    lvSignals->setHeaderLabels(
        {QStringLiteral("I/O"), QStringLiteral("Signal"), QStringLiteral("Function"), QStringLiteral("Inv")});
    lvSignals->setColumnWidth(ColumnIo, 56);
    lvSignals->setColumnWidth(ColumnSignal, 90);
    lvSignals->setColumnWidth(ColumnFunction, 150);
    lvSignals->header()->setStretchLastSection(true);
    lvSignals->header()->setSectionsMovable(false);
    lvSignals->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lvSignals->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvSignals->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvSignals->setAllColumnsShowFocus(true);
    lvSignals->setIndentation(14);
    // With CustomContextMenu the list emits customContextMenuRequested, which
    // lvSignalsContextPopup handles. Keyboard requests are caught by the event filter instead.
    lvSignals->setContextMenuPolicy(Qt::CustomContextMenu);
    lvSignals->installEventFilter(this);

    auto* box = new QGroupBox(QStringLiteral("Signal select"));
    box->setObjectName(QStringLiteral("gbSignalSelect"));
    auto* boxLayout = new QVBoxLayout(box);
    boxLayout->addWidget(lvSignals);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(box);
}

void TfrmIOAssign::CreateMenu()
{
    lvPopUp = new QMenu(this);
    lvPopUp->setObjectName(QStringLiteral("lvPopUp"));
    // One action per menu item, in order, so an item's index in menuItems, in lvPopUp and in
    // PopupFor's visible array is the same.
    for (int item = 0; item < MenuItemCount; ++item) {
        auto* action = new QAction(lvPopUp);
        if (item == SeparatorItem) {
            action->setSeparator(true);
        } else if (item == InvertItem) {
            action->setText(QStringLiteral("Invert"));
            action->setCheckable(true);
            connect(action, &QAction::triggered, this, &TfrmIOAssign::ToggleInvert);
        } else {
            const int code = ItemCode(item);
            // Items before FirstOutputItem name input functions and the rest output functions.
            // ItemCode turns the menu index into the code that AssignFunction writes.
            const char* const* names = item < FirstOutputItem ? InputFunctionNames : OutputFunctionNames;
            action->setText(QString::fromLatin1(names[code]));
            action->setCheckable(true);  // ticked for the function the selection holds
            connect(action, &QAction::triggered, this, [this, code] { AssignFunction(code); });
        }
        // Every item starts hidden; UpdatePopup shows the ones the current selection is offered.
        action->setVisible(false);
        menuItems[static_cast<std::size_t>(item)] = action;
        lvPopUp->addAction(action);
    }
}

void TfrmIOAssign::ConnectSignals()
{
    connect(lvSignals, &QTreeWidget::itemSelectionChanged, this, &TfrmIOAssign::lvSignalsSelectItem);
    connect(lvSignals, &QWidget::customContextMenuRequested, this, &TfrmIOAssign::lvSignalsContextPopup);
    // A double-click opens the menu beside the selection rather than at the cursor.
    connect(lvSignals, &QTreeWidget::itemDoubleClicked, this, [this] { PopupAtSelection(); });
}

void TfrmIOAssign::BuildList()
{
    lvSignals->clear();
    // Resetting rowItems keeps RowItem returning nullptr for any row skipped below.
    rowItems.fill(nullptr);
    QTreeWidgetItem* inputs = AddListGroup(lvSignals, QStringLiteral("Inputs"));
    QTreeWidgetItem* outputs = AddListGroup(lvSignals, QStringLiteral("Outputs"));
    for (int row = 0; row < RowCount; ++row) {
        // A signal whose register is undefined in the image gets no row. A message is shown and
        // its rowItems entry stays nullptr, which RefreshSignals skips.
        if (Comm()->RegisterImage[ConfigRegister(row)].Access == AccessUndefined) {
            ShowUserMessage(QStringLiteral("ListView Param add error!"));
            continue;
        }
        const bool output = IsOutputRow(row);
        // The label is the Input or Output prefix followed by SignalNumber(row).
        const QString signal =
            (output ? QStringLiteral("Output %1") : QStringLiteral("Input %1")).arg(IoSignals::SignalNumber(row));
        auto* item = new QTreeWidgetItem(output ? outputs : inputs, {QString(), signal});
        item->setIcon(ColumnIo, ListIcon(output ? ImageOutput : ImageInput));
        rowItems[static_cast<std::size_t>(row)] = item;
    }
    lvSignals->expandAll();
}

bool TfrmIOAssign::RefreshSignals()
{
    if (IsClosed() || !Comm())
        return false;
    const std::shared_ptr<TThModComm> comm = Comm();
    // A QPointer rather than a flag: the read can show a box during which the window is deleted,
    // and self then turns null.
    const QPointer<TfrmIOAssign> self(this);
    if (!comm->ReadGroup(GroupConfigInOut) || self.isNull() || IsClosed()) {
        // CloseWindow is called only while the object still exists.
        if (!self.isNull())
            CloseWindow();
        return false;
    }
    for (int row = 0; row < RowCount; ++row) {
        QTreeWidgetItem* item = RowItem(row);
        if (item == nullptr)
            continue;
        // Each row's configuration word gives the function text, and its IoInvertedBit decides
        // whether the Inv column shows the inverted icon; a clear bit removes the icon.
        const std::uint32_t word = comm->RegisterImage[ConfigRegister(row)].UValue;
        item->setText(ColumnFunction, IoSignals::FunctionText(row, word));
        item->setIcon(ColumnInv, (word & IoInvertedBit) != 0 ? ListIcon(ImageInverted) : QIcon());
    }
    // The functions others hold may have changed under the selection.
    UpdatePopup();
    return true;
}

int TfrmIOAssign::RowOf(const QTreeWidgetItem* item) const
{
    // Linear search over the fixed row array. A group header is not in it and gives -1.
    const auto found = std::find(rowItems.begin(), rowItems.end(), item);
    return found != rowItems.end() ? static_cast<int>(found - rowItems.begin()) : -1;
}

// From the selection model: an item's own mark lags behind while a selection
// change is being handled.
std::vector<int> TfrmIOAssign::SelectedRows() const
{
    std::vector<int> rows;
    for (const QTreeWidgetItem* item : lvSignals->selectedItems()) {
        const int row = RowOf(item);
        if (row >= 0)
            rows.push_back(row);
    }
    // Sorted so that registers, and therefore writes, follow list order rather than the order in
    // which items were selected.
    std::sort(rows.begin(), rows.end());
    return rows;
}

std::vector<std::uint16_t> TfrmIOAssign::SelectedRegisters() const
{
    std::vector<std::uint16_t> registers;
    for (int row : SelectedRows())
        registers.push_back(ConfigRegister(row));
    return registers;
}

SignalWords TfrmIOAssign::Words() const
{
    // Value-initialised, so every word is 0 when there is no connection.
    SignalWords words{};
    if (!Comm())
        return words;
    for (int row = 0; row < RowCount; ++row)
        words[static_cast<std::size_t>(row)] = Comm()->RegisterImage[ConfigRegister(row)].UValue;
    return words;
}

bool TfrmIOAssign::WriteEach(const std::vector<std::uint16_t>& registers, const std::vector<std::uint16_t>& words)
{
    const std::shared_ptr<TThModComm> comm = Comm();
    const QPointer<TfrmIOAssign> self(this);
    for (std::size_t i = 0; i < registers.size(); ++i) {
        // The first write the drive does not take is told and ends the run;
        // the list read back then shows what the drive holds.
        const bool written = WriteValueOrTell(*comm, registers[i], words[i]);
        // Checked after every write and before the next, since WriteValueOrTell may show a box
        // while the window closes. Returning false then keeps the caller from refreshing a closed
        // window.
        if (self.isNull() || IsClosed())
            return false;
        // A rejected write still returns true, so the caller reads the list back from the drive.
        if (!written)
            break;
    }
    return true;
}

void TfrmIOAssign::AssignFunction(int code)
{
    if (IsClosed() || !Comm())
        return;
    const std::vector<std::uint16_t> registers = SelectedRegisters();
    // Each register gets the bare code as its whole word, so code 3 writes 3 to every selected
    // register, with no inversion bit.
    const std::vector<std::uint16_t> words(registers.size(), static_cast<std::uint16_t>(code));
    if (WriteEach(registers, words))
        RefreshSignals();
}

void TfrmIOAssign::ToggleInvert()
{
    if (IsClosed() || !Comm())
        return;
    std::vector<std::uint16_t> registers;
    std::vector<std::uint16_t> words;
    for (int row : SelectedRows()) {
        registers.push_back(ConfigRegister(row));
        // Each word is taken from the image before any write, so it is the value from the last
        // read, flipped for that row alone.
        words.push_back(InvertedWord(row, Comm()->RegisterImage[registers.back()].UValue));
    }
    if (WriteEach(registers, words))
        RefreshSignals();
}

void TfrmIOAssign::lvSignalsSelectItem()
{
    // The rows RowsToDeselect returns are removed from the selection, and the others stay
    // selected.
    const std::vector<int> outputs = RowsToDeselect(SelectedRows());
    if (!outputs.empty()) {
        QItemSelection dropped;
        for (int row : outputs) {
            QTreeWidgetItem* item = RowItem(row);
            // The index is built from the group's position among the top-level items and the
            // item's position within the group, in column 0, which is the form the selection model
            // takes.
            const QModelIndex group = lvSignals->model()->index(lvSignals->indexOfTopLevelItem(item->parent()), 0);
            const QModelIndex index = lvSignals->model()->index(item->parent()->indexOfChild(item), 0, group);
            dropped.select(index, index);
        }
        // The menu is made once, for the reduced selection, below.
        const QSignalBlocker blocker(lvSignals);
        // The Rows flag clears every column of each dropped row. Without the blocker, this change
        // would call the handler again.
        lvSignals->selectionModel()->select(dropped, QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
    }
    UpdatePopup();
}

void TfrmIOAssign::UpdatePopup()
{
    // The menu is built from the selected rows and the words in the register image, not from the
    // list texts.
    const PopupItems popup = PopupFor(SelectedRows(), Words());
    for (int item = 0; item < MenuItemCount; ++item)
        menuItems[static_cast<std::size_t>(item)]->setVisible(popup.visible[static_cast<std::size_t>(item)]);
    // Invert's tick comes from popup.inverted. A function item is ticked only when its index
    // equals popup.current, so at most one function is ticked.
    menuItems[InvertItem]->setChecked(popup.inverted);
    for (int item = 0; item < MenuItemCount; ++item) {
        if (item != SeparatorItem && item != InvertItem)
            menuItems[static_cast<std::size_t>(item)]->setChecked(item == popup.current);
    }
}

void TfrmIOAssign::ShowPopup(const QPoint& globalPos)
{
    // A request made while the menu is already open is ignored.
    if (IsClosed() || lvPopUp->isVisible())
        return;
    // Rebuilt here as well, since the words may have changed after the last selection change.
    UpdatePopup();
    // A menu without a visible item would open as an empty frame.
    const QList<QAction*> actions = lvPopUp->actions();
    if (std::none_of(actions.begin(), actions.end(), [](const QAction* a) { return a->isVisible(); }))
        return;
    lvPopUp->popup(globalPos);
}

void TfrmIOAssign::lvSignalsContextPopup(const QPoint& viewportPos)
{
    ShowPopup(lvSignals->viewport()->mapToGlobal(viewportPos));
}

void TfrmIOAssign::PopupAtSelection()
{
    const std::vector<int> rows = SelectedRows();
    if (rows.empty())
        return;
    QTreeWidgetItem* item = lvSignals->currentItem();
    // The current item anchors the menu only if it is a signal row that is also selected;
    // otherwise the first selected row in list order does.
    if (item == nullptr || RowOf(item) < 0 || std::find(rows.begin(), rows.end(), RowOf(item)) == rows.end())
        item = RowItem(rows.front());
    const QRect cell = lvSignals->visualItemRect(item);
    // The menu opens at the cell's bottom edge, indented from its left edge by one row height.
    ShowPopup(lvSignals->viewport()->mapToGlobal(QPoint(cell.left() + cell.height(), cell.bottom())));
}

bool TfrmIOAssign::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == lvSignals) {
        // Two cases count as keyboard: a key press that IsContextMenuKey accepts, or a
        // context-menu event raised from the keyboard. Mouse requests pass on and arrive as
        // customContextMenuRequested.
        const bool byKey = (event->type() == QEvent::KeyPress && IsContextMenuKey(*static_cast<QKeyEvent*>(event))) ||
                           (event->type() == QEvent::ContextMenu &&
                            static_cast<QContextMenuEvent*>(event)->reason() == QContextMenuEvent::Keyboard);
        if (byKey) {
            PopupAtSelection();
            // Returning true consumes the event, so the list neither acts on Enter itself nor
            // raises a second menu.
            return true;
        }
    }
    return TToolWindow::eventFilter(watched, event);
}
