// The motor parameters window: motor type, rated values and winding data, the
// incremental encoder and Hall sensor options and the STEP/DIR reference
// options. Every change goes to the drive at once; the window closes itself
// when the drive starts running, so none of this changes under a running motor.
#pragma once

#include "config/MotorParamsLogic.h"
#include "windowkit/ToolWindow.h"

#include <QSize>
#include <array>
#include <initializer_list>

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTimer;

class TfrmMotorParams : public TToolWindow {
    Q_OBJECT
public:
    static constexpr int RunStateIntervalMs = 50;

    explicit TfrmMotorParams(IToolWindowHost& host, QWidget* parent = nullptr);
    ~TfrmMotorParams() override;

    const MotorParams::OpeningValues& Opening() const { return openingValues; }

private:
    void CreateControls();
    QGroupBox* CreateMotorTypeGroup();
    // A group of labelled edits, one row each, in `editNames`' order.
    QGroupBox* CreateEditGroup(const char* name, const QString& caption,
                               std::initializer_list<const char*> editNames);
    QGroupBox* CreateRatedValuesGroup();
    QGroupBox* CreateBrushlessGroup();
    QGroupBox* CreateOptionalGroup();
    QGroupBox* CreateFeedbackGroup();
    QGroupBox* CreateHallGroup();
    QGroupBox* CreateReferenceGroup();
    // The labelled edit of `editName` with its unit, as one row of `group`'s form.
    void AddEditRow(QGroupBox* group, const char* editName);
    void ConnectSignals();

    // Reads the drive's values, shows them and writes the ten edits back;
    // closes the window when a read fails.
    void FormCreate();
    // Sets every control from the opening values; a radio button or check box
    // whose state changes writes its register.
    void FillControls();
    // Applies one edit as Enter does; false when the window has gone meanwhile.
    bool edKeyPress(std::size_t index);
    bool ApplyAllEdits();
    void rbMotorTypeChanged();
    void cbFdbInvClick();
    void cbRefInvStepClick();
    void cbRefInvDirClick();
    void btnUndoClick();
    void tmrCheckRunStateTimer();

    MotorParams::OpeningValues openingValues;
    // What each edit's register last held in the drive, as the edit shows it:
    // the value last applied, or the one read at opening.
    std::array<QString, MotorParams::EditCount> driveTexts{};
    std::array<QLineEdit*, MotorParams::EditCount> edits{};
    std::array<QRadioButton*, MotorParams::MotorTypeCount> motorTypeButtons{};
    QGroupBox* gbMotorType = nullptr;
    QButtonGroup* motorTypeGroup = nullptr;
    QCheckBox* cbFdbInvDir = nullptr;
    QCheckBox* cbHallInv = nullptr;
    QCheckBox* cbRefInvStep = nullptr;
    QCheckBox* cbRefInvDir = nullptr;
    QPushButton* btnUndo = nullptr;
    QTimer* tmrCheckRunState = nullptr;
};
