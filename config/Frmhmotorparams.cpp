/*
 * Shows the drive's motor type, rated values, winding, feedback, Hall and reference settings, and
 * writes each change to the drive as it is made. The constructor lays out the groups and wires
 * every control. It reads the drive in FormCreate only when StartTimersIfOpen succeeds. The values
 * read at opening are kept in openingValues, and driveTexts holds, for each edit, the text last
 * known to be on the drive. Undo fills the controls again through FillControls and then writes
 * every edit. A write may show a message box during which timers run, so most steps check the
 * window again with Open or IsClosed before using it.
 */
#include "config/Frmhmotorparams.h"

#include "comm/Thmodcomm.h"
#include "config/DigitsOnlyEdit.h"
#include "config/TypedLength.h"
#include "windowkit/AccessibleNames.h"
#include "windowkit/ChangeSteps.h"
#include "windowkit/EditCommit.h"
#include "windowkit/NamedWidget.h"
#include "windowkit/PagesAndTimers.h"
#include "windowkit/Pictures.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>

using namespace MotorParams;

namespace {

constexpr int EditWidth = 64;

// The group's picture, to the right of all the rows the group has so far.
void AddPictureBesideRows(QGroupBox* group, const char* resource)
{
    auto* picture = new QLabel;
    picture->setPixmap(QPixmap(QString::fromLatin1(resource)));
    picture->setAlignment(Qt::AlignCenter);
    auto* form = qobject_cast<QGridLayout*>(group->layout());
    // The picture spans every row added so far, in column 3, so it has to be added after the
    // group's last row; a row added later would fall outside its span.
    form->addWidget(picture, 0, 3, form->rowCount(), 1);
}

// True while the window exists and has not closed: a message box shown by a
// write lets timers run, and the window may close (or go) meanwhile.
bool Open(const QPointer<TfrmMotorParams>& window)
{
    return !window.isNull() && !window->IsClosed();
}

}  // namespace

TfrmMotorParams::TfrmMotorParams(IToolWindowHost& host, QWidget* parent)
    : TToolWindow(host, QStringLiteral("frmMotorParams"), parent)
{
    CreateControls();
    ConnectSignals();
    // FormCreate runs only when the helper reports that the timer was started, which it ties to
    // the window being open.
    if (StartTimersIfOpen(*this, {tmrCheckRunState}))
        FormCreate();
}

TfrmMotorParams::~TfrmMotorParams() = default;

// ---- Layout ---------------------------------------------------------------------

void TfrmMotorParams::CreateControls()
{
    setWindowTitle(QStringLiteral("Motor Type & Parameters"));

    auto* left = new QVBoxLayout;
    left->addWidget(CreateMotorTypeGroup());
    left->addWidget(CreateRatedValuesGroup());
    left->addWidget(CreateBrushlessGroup());
    left->addWidget(CreateOptionalGroup());
    left->addStretch();
    auto* right = new QVBoxLayout;
    right->addWidget(CreateFeedbackGroup());
    right->addWidget(CreateHallGroup());
    right->addWidget(CreateReferenceGroup());
    right->addStretch();

    btnUndo = NewNamed<QPushButton>("btnUndo", QStringLiteral("Undo"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnUndo);

    auto* columns = new QHBoxLayout;
    columns->addLayout(left);
    columns->addLayout(right);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addLayout(columns);
    layout->addLayout(buttons);

    // The timer is created here but started by StartTimersIfOpen in the constructor.
    tmrCheckRunState = NewWindowTimer(this, "tmrCheckRunState", RunStateIntervalMs);

    // A fixed-size window, as big as all its groups shown; a hidden motor
    // type group leaves its place empty.
    setFixedSize(sizeHint());
}

QGroupBox* TfrmMotorParams::CreateMotorTypeGroup()
{
    gbMotorType = NewNamed<QGroupBox>("gbMotorType", QStringLiteral("Select Motor Type"));
    motorTypeGroup = new QButtonGroup(this);
    auto* layout = new QGridLayout(gbMotorType);
    for (std::size_t i = 0; i < MotorTypes.size(); ++i) {
        auto* button = NewNamed<QRadioButton>(MotorTypes[i].button, QString::fromLatin1(MotorTypes[i].caption));
        motorTypeGroup->addButton(button, static_cast<int>(i));
        motorTypeButtons[i] = button;
        // Buttons fill a two-row grid column by column: 0 and 1 in column 0, 2 and 3 in column 1,
        // and so on.
        layout->addWidget(button, static_cast<int>(i % 2), static_cast<int>(i / 2));
    }
    // The first button is ticked by default. The buttons are not connected yet, so no write
    // follows.
    motorTypeButtons[0]->setChecked(true);
    return gbMotorType;
}

void TfrmMotorParams::AddEditRow(QGroupBox* group, const char* editName)
{
    const EditField* field = FindEdit(QString::fromLatin1(editName));
    // The field's position in Edits gives its slot in edits, which keeps edits and Edits parallel;
    // every name passed has to be one that FindEdit finds.
    const auto index = static_cast<std::size_t>(field - Edits.data());
    auto* edit = NewNamed<QLineEdit>(field->edit);
    edit->setFixedWidth(EditWidth);
    edit->setAlignment(Qt::AlignRight);
    LimitTypedLength(edit, field->maxLength);
    if (field->digitsOnly)
        AcceptDigitsOnly(edit);
    edits[index] = edit;

    auto* label = new QLabel(QString::fromLatin1(field->label));
    SetBuddy(label, edit);
    auto* form = qobject_cast<QGridLayout*>(group->layout());
    // Each edit takes the next grid row: the label in column 0, the edit in 1 and the unit in 2,
    // leaving column 3 for the picture.
    const int row = form->rowCount();
    form->addWidget(label, row, 0);
    form->addWidget(edit, row, 1);
    form->addWidget(new QLabel(QString::fromUtf8(field->unit)), row, 2);
}

QGroupBox* TfrmMotorParams::CreateEditGroup(const char* name, const QString& caption,
                                            std::initializer_list<const char*> editNames)
{
    auto* group = NewNamed<QGroupBox>(name, caption);
    auto* form = new QGridLayout(group);
    for (const char* editName : editNames)
        AddEditRow(group, editName);
    // Column 3 takes the spare width, which keeps the label, edit and unit packed to the left.
    form->setColumnStretch(3, 1);
    return group;
}

QGroupBox* TfrmMotorParams::CreateRatedValuesGroup()
{
    QGroupBox* group = CreateEditGroup("gbRatedValues", QStringLiteral("Motor Rated Values"),
                                       {"edMotorVolt", "edMotorCurr", "edMotorRPM"});
    AddPictureBesideRows(group, Pictures::MotorPicture);
    return group;
}

QGroupBox* TfrmMotorParams::CreateBrushlessGroup()
{
    QGroupBox* group = CreateEditGroup("gbBrushless", QStringLiteral("Brushless Motor (BLDC/AC) Parameters"),
                                       {"edWindingsR", "edWindingsL", "edPolePairs"});
    AddPictureBesideRows(group, Pictures::WindingsPicture);
    return group;
}

QGroupBox* TfrmMotorParams::CreateOptionalGroup()
{
    return CreateEditGroup("gbOptional", QStringLiteral("(Optional)"), {"edTorque"});
}

QGroupBox* TfrmMotorParams::CreateFeedbackGroup()
{
    QGroupBox* group =
        CreateEditGroup("gbFeedback", QStringLiteral("Feedback (INCREMENTAL ENCODER)"), {"edPulsesPerRev"});
    cbFdbInvDir = NewNamed<QCheckBox>("cbFdbInvDir", QStringLiteral("Reverse Direction"));
    auto* form = qobject_cast<QGridLayout*>(group->layout());
    // The checkbox spans columns 0 to 2 below the edit row. It is added before the picture so that
    // the picture spans it too.
    form->addWidget(cbFdbInvDir, form->rowCount(), 0, 1, 3);
    AddPictureBesideRows(group, Pictures::EncoderPicture);
    return group;
}

QGroupBox* TfrmMotorParams::CreateHallGroup()
{
    QGroupBox* group = NewNamed<QGroupBox>("gbHall", QStringLiteral("Hall Sensors Rotor Feedback"));
    cbHallInv = NewNamed<QCheckBox>("cbHallInv", QStringLiteral("Invert HALL signals"));
    auto* layout = new QVBoxLayout(group);
    layout->addWidget(cbHallInv);
    return group;
}

QGroupBox* TfrmMotorParams::CreateReferenceGroup()
{
    QGroupBox* group = NewNamed<QGroupBox>("gbReference", QStringLiteral("Reference (STEP/DIR)"));
    cbRefInvStep = NewNamed<QCheckBox>("cbRefInvStep", QStringLiteral("Invert STEP"));
    cbRefInvDir = NewNamed<QCheckBox>("cbRefInvDir", QStringLiteral("Invert DIR"));

    QGroupBox* gearing =
        CreateEditGroup("gbGearing", QStringLiteral("Electronic Gearing"), {"edGearNum", "edGearDenom"});
    AddPictureBesideRows(gearing, Pictures::GearingPicture);

    auto* layout = new QVBoxLayout(group);
    layout->addWidget(cbRefInvStep);
    layout->addWidget(cbRefInvDir);
    layout->addWidget(gearing);
    return group;
}

void TfrmMotorParams::ConnectSignals()
{
    // A state set by the program counts as the user's choice: toggled, not clicked.
    for (QRadioButton* button : motorTypeButtons) {
        // Only the newly checked button acts; the toggled(false) from the button that loses its
        // check is ignored, so each type change makes one write.
        connect(button, &QRadioButton::toggled, this, [this](bool checked) {
            if (checked)
                rbMotorTypeChanged();
        });
    }
    connect(cbFdbInvDir, &QCheckBox::toggled, this, &TfrmMotorParams::cbFdbInvClick);
    // Both boxes write the same register, and FeedbackNegation combines both ticks into its value.
    connect(cbHallInv, &QCheckBox::toggled, this, &TfrmMotorParams::cbFdbInvClick);
    connect(cbRefInvStep, &QCheckBox::toggled, this, &TfrmMotorParams::cbRefInvStepClick);
    connect(cbRefInvDir, &QCheckBox::toggled, this, &TfrmMotorParams::cbRefInvDirClick);
    connect(btnUndo, &QPushButton::clicked, this, &TfrmMotorParams::btnUndoClick);
    connect(tmrCheckRunState, &QTimer::timeout, this, &TfrmMotorParams::tmrCheckRunStateTimer);
    for (std::size_t i = 0; i < edits.size(); ++i)
        WireNumericEdit(edits[i], [this, i] { edKeyPress(i); });
}

// ---- Opening --------------------------------------------------------------------

void TfrmMotorParams::FormCreate()
{
    TThModComm& comm = *Comm();
    // Every group in OpeningGroups has to be read. The first failure, or a close during a read,
    // ends the opening.
    for (const int group : OpeningGroups) {
        if (!comm.ReadGroup(group) || IsClosed()) {
            CloseWindow();
            return;
        }
    }
    // If the opening values cannot be gathered, the window closes before any control is filled.
    const std::optional<OpeningValues> values = ReadOpeningValues(comm);
    if (!values) {
        CloseWindow();
        return;
    }
    openingValues = *values;
    for (std::size_t i = 0; i < edits.size(); ++i)
        driveTexts[i] = openingValues.Text(Edits[i]);
    const QPointer<TfrmMotorParams> alive(this);
    // Filling the controls fires toggled signals, so it may write the type and the checkboxes back
    // to the drive; the window is checked afterwards because those writes can close it.
    FillControls();
    if (Open(alive))
        ApplyAllEdits();
}

void TfrmMotorParams::FillControls()
{
    const QPointer<TfrmMotorParams> alive(this);
    const std::optional<int> type = MotorTypeIndex(openingValues.motorType);
    // A code that MotorTypeIndex does not know hides the whole type group, and no button is
    // changed.
    gbMotorType->setHidden(!type);
    if (type) {
        // Checking a button writes the type through rbMotorTypeChanged, which can show a box;
        // hence the check that follows.
        motorTypeButtons[static_cast<std::size_t>(*type)]->setChecked(true);
        if (!Open(alive))
            return;
    }
    for (std::size_t i = 0; i < edits.size(); ++i)
        edits[i]->setText(openingValues.Text(Edits[i]));
    const std::pair<QCheckBox*, bool> boxes[] = {
        {cbFdbInvDir, openingValues.feedbackReverse},
        {cbHallInv, openingValues.hallInvert},
        {cbRefInvDir, openingValues.invertDirection},
        {cbRefInvStep, openingValues.invertStep},
    };
    for (const auto& [box, ticked] : boxes) {
        box->setChecked(ticked);
        if (!Open(alive))
            return;
    }
}

// ---- Handlers -------------------------------------------------------------------

bool TfrmMotorParams::edKeyPress(std::size_t index)
{
    if (IsClosed())
        return false;
    const EditField& field = Edits[index];
    QLineEdit* edit = edits[index];
    std::optional<double> value;
    // Real fields are read as decimals and the others as integers widened to double. A failed
    // parse leaves value empty.
    if (field.real) {
        value = ScanDecimal(edit);
    } else if (const std::optional<std::int64_t> whole = ScanInteger(edit)) {
        value = static_cast<double>(*whole);
    }
    if (!value) {
        // Nothing to write: the edit shows what the drive holds for it again.
        // The other controls keep their state, applied or pending.
        edit->setText(driveTexts[index]);
        MarkApplied(edit);
        return true;
    }
    const QPointer<TfrmMotorParams> alive(this);
    // A failed write leaves driveTexts and the applied mark as they were, so the edit keeps its
    // pending text.
    const bool written = WriteOrTell(*this, *Comm(), field.reg, *value);
    if (!Open(alive))
        return false;
    if (written) {
        // driveTexts takes EditText's formatting of the number that was written, not the raw text
        // the user typed.
        driveTexts[index] = EditText(field, *value);
        MarkApplied(edit);
    }
    // true means only that the window is still open, whether or not the write went through.
    return true;
}

bool TfrmMotorParams::ApplyAllEdits()
{
    for (std::size_t i = 0; i < edits.size(); ++i) {
        // The run stops at the first edit after which the window has closed; a failed write does
        // not stop it.
        if (!edKeyPress(i))
            return false;
    }
    return true;
}

void TfrmMotorParams::rbMotorTypeChanged()
{
    if (IsClosed())
        return;
    // checkedId is -1 when no button is checked, and then nothing is written.
    const int ticked = motorTypeGroup->checkedId();
    if (ticked < 0)
        return;
    // The code is stored in openingValues, so a later FillControls ticks this type rather than the
    // one read at opening.
    openingValues.motorType = MotorTypes[static_cast<std::size_t>(ticked)].code;
    WriteOrTell(*this, *Comm(), RegMotorType, openingValues.motorType);
}

void TfrmMotorParams::cbFdbInvClick()
{
    if (!IsClosed())
        WriteOrTell(*this, *Comm(), RegFeedbackNegation,
                    FeedbackNegation(cbFdbInvDir->isChecked(), cbHallInv->isChecked()));
}

void TfrmMotorParams::cbRefInvStepClick()
{
    if (!IsClosed())
        WriteOrTell(*this, *Comm(), RegInverseReferenceStep, cbRefInvStep->isChecked() ? 1 : 0);
}

void TfrmMotorParams::cbRefInvDirClick()
{
    if (!IsClosed())
        WriteOrTell(*this, *Comm(), RegInverseReferenceDirection, cbRefInvDir->isChecked() ? 1 : 0);
}

void TfrmMotorParams::btnUndoClick()
{
    const QPointer<TfrmMotorParams> alive(this);
    // WindowGone means the window went while the question was open, so nothing may touch it after
    // that.
    const UndoAnswer answer = AskUndo(*this);
    if (answer == UndoAnswer::WindowGone)
        return;
    if (answer == UndoAnswer::Undo) {
        FillControls();
        if (!Open(alive))
            return;
    }
    // Either way the edits go to the drive as they now stand.
    ApplyAllEdits();
}

void TfrmMotorParams::tmrCheckRunStateTimer()
{
    // Only the register image is consulted, with no new read here, so the status is whatever the
    // connection last stored.
    if (Comm()->RegisterImage[RegDriveStatus].UValue == DriveStatusRunning)
        CloseWindow();
}
