// The IO signal window ("I/O Functions"): the function and inversion of the
// drive's six inputs and three outputs. A context menu on the list offers
// the functions the selected rows may take and "Invert"; each choice is
// written to the drive at once and the list is read back from it. The
// register image after the last read is the window's model.
#pragma once

#include "config/IoAssignLogic.h"
#include "windowkit/ToolWindow.h"

#include <QSize>
#include <array>
#include <vector>

class QAction;
class QMenu;
class QPoint;
class QTreeWidget;
class QTreeWidgetItem;

class TfrmIOAssign : public TToolWindow {
    Q_OBJECT
public:
    static constexpr QSize ClientSize{420, 300};  // wide enough for the Inv column
    enum Column { ColumnIo = 0, ColumnSignal = 1, ColumnFunction = 2, ColumnInv = 3 };

    explicit TfrmIOAssign(IToolWindowHost& host, QWidget* parent = nullptr);
    ~TfrmIOAssign() override;

    // Reads the IO configuration group again and redraws the Function and Inv
    // columns; a failed read closes the window (false then).
    bool RefreshSignals();
    void RefreshAfterUpload() override { RefreshSignals(); }

    // Writes `code` (0 to 6, without inversion) to every selected row.
    void AssignFunction(int code);
    // Flips the inversion of every selected row on its own.
    void ToggleInvert();

    // The row's list item; nullptr for a signal the register map lacks.
    QTreeWidgetItem* RowItem(int row) const { return rowItems[static_cast<std::size_t>(row)]; }
    // Opens the context menu beside the selection, as the keyboard does.
    void PopupAtSelection();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CreateControls();
    void CreateMenu();
    void BuildList();
    void ConnectSignals();
    int RowOf(const QTreeWidgetItem* item) const;  // -1 for a group header
    std::vector<int> SelectedRows() const;
    // The configuration register of every selected row, in list order.
    std::vector<std::uint16_t> SelectedRegisters() const;
    IoAssign::SignalWords Words() const;
    // Writes words[i] to registers[i]; false, with the rest unwritten, once the
    // window has closed meanwhile.
    bool WriteEach(const std::vector<std::uint16_t>& registers, const std::vector<std::uint16_t>& words);
    void ShowPopup(const QPoint& globalPos);
    void lvSignalsContextPopup(const QPoint& viewportPos);

    // The selection-change handler: keeps a selection of one kind and shows
    // the menu items it is offered.
    void lvSignalsSelectItem();
    void UpdatePopup();

    std::array<QTreeWidgetItem*, IoSignals::RowCount> rowItems{};
    std::array<QAction*, IoAssign::MenuItemCount> menuItems{};
    QTreeWidget* lvSignals = nullptr;
    QMenu* lvPopUp = nullptr;
};
