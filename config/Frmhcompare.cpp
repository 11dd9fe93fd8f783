/*
 * Shows a comparison result that was worked out elsewhere as a four-column list, and copies the
 * shown rows to the clipboard. The constructor builds the count label, the "Show all" box, the
 * Copy button and the list, then fills the list once. Toggling the box fills it again. ShownRows
 * is the one filter that both FillList and the Copy handler use, so the clipboard gets the rows
 * the list shows. The window only reads the result it was given and makes no calls on a
 * connection.
 */
#include "config/Frmhcompare.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// Column indexes in the order of the header labels set in the constructor; FillList and the width
// calls depend on that order.
enum Column { ColumnName, ColumnRegister, ColumnFile, ColumnDrive };

}  // namespace

TfrmCompare::TfrmCompare(IToolWindowHost& host, const QString& fileName, CompareResult compared, QWidget* parent)
    : TToolWindow(host, QStringLiteral("frmCompare"), parent), result(std::move(compared))
{
    // Only the file name goes into the title, without its directory.
    setWindowTitle(QStringLiteral("Compare with Drive - %1").arg(QFileInfo(fileName).fileName()));
    resize(720, 420);

    lbCount = new QLabel(result.CountText(), this);
    lbCount->setObjectName(QStringLiteral("lbCount"));
    QFont bold = lbCount->font();
    bold.setBold(true);
    lbCount->setFont(bold);
    cbShowAll = new QCheckBox(QStringLiteral("Show all"), this);
    cbShowAll->setObjectName(QStringLiteral("cbShowAll"));
    btnCopy = new QPushButton(QStringLiteral("Copy"), this);
    btnCopy->setObjectName(QStringLiteral("btnCopy"));

    lvCompare = new QTreeWidget(this);
    lvCompare->setObjectName(QStringLiteral("lvCompare"));
    lvCompare->setAccessibleName(QStringLiteral("Compare with Drive"));
    lvCompare->setHeaderLabels(
        {QStringLiteral("Parameter"), QStringLiteral("#"), QStringLiteral("File"), QStringLiteral("Drive")});
    lvCompare->setRootIsDecorated(false);
    lvCompare->setUniformRowHeights(true);
    lvCompare->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lvCompare->setColumnWidth(ColumnName, 250);
    lvCompare->setColumnWidth(ColumnRegister, 50);
    lvCompare->setColumnWidth(ColumnFile, 150);

    auto* top = new QHBoxLayout;
    top->addWidget(lbCount, 1);
    top->addWidget(cbShowAll);
    top->addWidget(btnCopy);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(lvCompare, 1);

    // toggled passes a bool that FillList does not take, and Qt drops it, so each toggle rebuilds
    // the list from the box's current state.
    connect(cbShowAll, &QCheckBox::toggled, this, &TfrmCompare::FillList);
    connect(btnCopy, &QPushButton::clicked, this, &TfrmCompare::btnCopyClick);
    FillList();
}

std::vector<CompareRow> TfrmCompare::ShownRows() const
{
    std::vector<CompareRow> shown;
    for (const CompareRow& row : result.rows) {
        // Differing rows are always kept, and equal rows only while Show all is ticked; rows keep
        // the result's order.
        if (row.differs || cbShowAll->isChecked())
            shown.push_back(row);
    }
    return shown;
}

void TfrmCompare::FillList()
{
    // clear deletes the old items, so every fill starts from an empty list.
    lvCompare->clear();
    for (const CompareRow& row : ShownRows()) {
        auto* item = new QTreeWidgetItem(lvCompare, {row.name, QString::number(row.reg), row.fileText, row.driveText});
        item->setTextAlignment(ColumnRegister, Qt::AlignRight | Qt::AlignVCenter);
        // Only rows that differ get bold value cells, so with Show all ticked the equal rows stay
        // plain and stand apart.
        if (row.differs) {
            QFont bold = item->font(ColumnFile);
            bold.setBold(true);
            item->setFont(ColumnFile, bold);
            item->setFont(ColumnDrive, bold);
        }
    }
    // The values are not cut: the value columns grow to their longest text.
    for (int column : {static_cast<int>(ColumnFile), static_cast<int>(ColumnDrive)}) {
        // The width before resizing is the floor. resizeColumnToContents may shrink a column and
        // std::max restores it: a File column at 150 whose texts need 90 stays at 150, while texts
        // needing 230 widen it to 230.
        const int least = lvCompare->columnWidth(column);
        lvCompare->resizeColumnToContents(column);
        lvCompare->setColumnWidth(column, std::max(least, lvCompare->columnWidth(column)));
    }
}

void TfrmCompare::btnCopyClick()
{
    // Goes through ShownRows, so equal rows are left out unless Show all is ticked.
    QApplication::clipboard()->setText(CompareTableText(ShownRows()));
}
