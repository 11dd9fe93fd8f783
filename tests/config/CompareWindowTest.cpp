// The window that shows what differs between a parameter file and the drive.
#include "config/Frmhcompare.h"
#include "tests/support/FakeHost.h"
#include "tests/support/Screenshots.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

namespace {

// Three rows whose last field marks a difference; only 2101 matches the drive.
CompareResult TwoOfThree()
{
    CompareResult result;
    result.rows = {
        {2100, QStringLiteral("Motor Type"), QStringLiteral("6"), QStringLiteral("2"), true},
        {2101, QStringLiteral("Motor Rated Current"), QStringLiteral("2.5 [A]"), QStringLiteral("2.5 [A]"), false},
        {2102, QStringLiteral("Motor Rated Voltage"), QStringLiteral("missing in file"), QStringLiteral("48 [V]"),
         true}};
    // The label combines this count with the number of rows, giving "2 of 3 differ".
    result.differing = 2;
    return result;
}

TEST(CompareWindowTest, ShowsWhatDiffersAndAllOnRequest)
{
    FakeHost host;
    host.SetState(Online);
    QPointer<TfrmCompare> window = host.Open<TfrmCompare>(QStringLiteral("/tmp/KVDriveParams.xml"), TwoOfThree());
    ASSERT_FALSE(window->IsClosed());
    // The title carries only the file name, without its directory.
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Compare with Drive - KVDriveParams.xml"));
    EXPECT_EQ(window->findChild<QLabel*>(QStringLiteral("lbCount"))->text(), QStringLiteral("2 of 3 differ"));
    auto* list = window->findChild<QTreeWidget*>(QStringLiteral("lvCompare"));
    // By default only the two differing rows are listed, so 2101 is left out.
    ASSERT_EQ(list->topLevelItemCount(), 2);
    EXPECT_EQ(list->topLevelItem(1)->text(2), QStringLiteral("missing in file"));
    // Column 1 is the register number and column 2 the file value; row 1 is 2102 because 2101 is
    // hidden.
    EXPECT_EQ(list->topLevelItem(1)->text(1), QStringLiteral("2102"));

    auto* showAll = window->findChild<QCheckBox*>(QStringLiteral("cbShowAll"));
    showAll->setChecked(true);
    // Show all adds the matching row, giving all three.
    EXPECT_EQ(list->topLevelItemCount(), 3);
    SaveScreenshot(*window, QStringLiteral("compare-window.png"));

    // Copy takes the table as shown, tab-separated, with its header.
    QTest::mouseClick(window->findChild<QPushButton*>(QStringLiteral("btnCopy")), Qt::LeftButton);
    EXPECT_EQ(QApplication::clipboard()->text(),
              QStringLiteral("Parameter\t#\tFile\tDrive\n"
                             "Motor Type\t2100\t6\t2\n"
                             "Motor Rated Current\t2101\t2.5 [A]\t2.5 [A]\n"
                             "Motor Rated Voltage\t2102\tmissing in file\t48 [V]\n"));
    showAll->setChecked(false);
    QTest::mouseClick(window->findChild<QPushButton*>(QStringLiteral("btnCopy")), Qt::LeftButton);
    // With show all cleared, the copy holds the header and two rows: three newlines.
    EXPECT_EQ(QApplication::clipboard()->text().count(QLatin1Char('\n')), 3);
    // The window is deleted here, before the FakeHost leaves scope.
    delete window.data();
}

}  // namespace
