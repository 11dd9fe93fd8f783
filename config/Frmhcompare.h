// What differs between a parameter file and the drive, as found when the
// user compared them; nothing is written to the drive from here.
#pragma once

#include "params/ParameterCompare.h"
#include "windowkit/ToolWindow.h"

class QCheckBox;
class QLabel;
class QPushButton;
class QTreeWidget;

class TfrmCompare : public TToolWindow {
    Q_OBJECT
public:
    TfrmCompare(IToolWindowHost& host, const QString& fileName, CompareResult result, QWidget* parent = nullptr);

    const CompareResult& Result() const { return result; }
    // The rows the list shows: those that differ, or all with "Show all".
    std::vector<CompareRow> ShownRows() const;

private:
    void FillList();
    void btnCopyClick();

    CompareResult result;
    QTreeWidget* lvCompare = nullptr;
    QLabel* lbCount = nullptr;
    QCheckBox* cbShowAll = nullptr;
    QPushButton* btnCopy = nullptr;
};
