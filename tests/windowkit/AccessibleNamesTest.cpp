// Inputs are announced by the text the user sees beside them.
#include "windowkit/AccessibleNames.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QSlider>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

// One window covers each source of a name: a buddy label's text without its mnemonic ampersand,
// else the enclosing group box's caption, else the window title, while a name already set stays.
TEST(AccessibleNamesTest, LabelThenGroupCaptionThenWindowCaption)
{
    QWidget window;
    window.setWindowTitle(QStringLiteral("I/O Functions"));
    auto* layout = new QVBoxLayout(&window);
    auto* group = new QGroupBox(QStringLiteral("Motor Rated Values"), &window);
    auto* groupLayout = new QVBoxLayout(group);
    auto* voltageLabel = new QLabel(QStringLiteral("&Voltage"), group);
    auto* voltage = new QLineEdit(group);
    voltageLabel->setBuddy(voltage);
    // No label points at the slider, so its name falls back to the group's caption.
    auto* unlabelled = new QSlider(group);
    auto* rate = new QComboBox(group);
    auto* rateLabel = new QLabel(QStringLiteral("Refresh rate"), group);
    // The label comes after its input in the layout; the link made by SetBuddy, not the layout
    // order, decides the name.
    SetBuddy(rateLabel, rate);
    auto* check = new QCheckBox(QStringLiteral("Invert DIR"), group);
    for (QWidget* w : {static_cast<QWidget*>(voltageLabel), static_cast<QWidget*>(voltage),
                       static_cast<QWidget*>(unlabelled), static_cast<QWidget*>(rateLabel),
                       static_cast<QWidget*>(rate), static_cast<QWidget*>(check)})
        groupLayout->addWidget(w);
    auto* list = new QTreeWidget(&window);
    layout->addWidget(group);
    layout->addWidget(list);
    // Named beforehand and outside the group: the expected result is that this name is kept, not
    // replaced by the window title.
    auto* named = new QLineEdit(&window);
    named->setAccessibleName(QStringLiteral("kept"));
    layout->addWidget(named);

    NameInputsAfterLabels(&window);
    EXPECT_EQ(voltage->accessibleName(), QStringLiteral("Voltage"));
    EXPECT_EQ(rate->accessibleName(), QStringLiteral("Refresh rate"));
    EXPECT_EQ(unlabelled->accessibleName(), QStringLiteral("Motor Rated Values"));
    EXPECT_EQ(list->accessibleName(), QStringLiteral("I/O Functions"));
    EXPECT_EQ(named->accessibleName(), QStringLiteral("kept"));
    EXPECT_TRUE(check->accessibleName().isEmpty());  // announced by its caption
    // The tree's own scroll bars get no name of their own, not even the window title.
    for (QScrollBar* bar : list->findChildren<QScrollBar*>())
        EXPECT_TRUE(bar->accessibleName().isEmpty());
}

// A doubled ampersand stands for one shown ampersand and a single one marks the mnemonic, so
// "Alarm && Warning &List" reads "Alarm & Warning List". SetBuddy alone names the edit, without
// NameInputsAfterLabels.
TEST(AccessibleNamesTest, DoubledAmpersandShowsOne)
{
    QWidget window;
    auto* label = new QLabel(QStringLiteral("Alarm && Warning &List"), &window);
    auto* edit = new QLineEdit(&window);
    SetBuddy(label, edit);
    EXPECT_EQ(edit->accessibleName(), QStringLiteral("Alarm & Warning List"));
}

}  // namespace
