/*
 * Lists the registers of the shown register image in groups, charts the selected one over a
 * sliding window of ChartPoints samples, and shows the encoder position in user units. The host
 * calls UpdateFromImage at each poll, which takes chart samples at the rate chosen in cbOscRate
 * and decides whether the list or the chart needs painting. The painting itself is left to the
 * single-shot deferredRefresh timer, whose RefreshWidgets updates the list, the Y axis and any
 * dirty series. A separate livenessCheck timer greys the values when the link is lost, even if no
 * poll arrives. The scale and steps-per-unit edits are committed through edExit, which writes the
 * applied text back.
 */
#include "monitor/Frmhparameters.h"

#include "comm/Thmodcomm.h"
#include "comm/WriteValue.h"
#include "core/DecimalText.h"
#include "core/UserPrompts.h"
#include "monitor/ChartExport.h"
#include "monitor/Frmhrecording.h"
#include "params/LiveRecording.h"
#include "params/LiveValuesMetadata.h"
#include "windowkit/AccessibleNames.h"
#include "windowkit/EditCommit.h"
#include "windowkit/ListGroups.h"
#include "windowkit/NamedWidget.h"
#include "windowkit/Pictures.h"

#include <QChart>
#include <QChartView>
#include <QClipboard>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QMenu>
#include <QShortcut>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QPushButton>
#include <QSplitter>
#include <QStyle>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QValueAxis>
#include <algorithm>

using namespace MonitorLogic;

namespace {

// Column indices of lvMonitor; FillList, UpdateList and ShowLiveness address cells by these, so
// the header labels in CreateListPane must stay in this order.
enum Column { ColumnIcon = 0, ColumnParameter = 1, ColumnValue = 2 };

const char* const InitialTitle = "- Select Parametr From List -";
// Interval of livenessCheck: the longest time a dropped link can still show values as live.
constexpr int LivenessCheckMs = 250;
// Readout digit colours; ShowLiveness switches between the live one and the stale one below.
const QColor ReadoutLiveColour(0, 230, 0);
const QColor ReadoutStaleColour(110, 110, 110);
// Chart title used in place of the register name when the selected entry is not Chartable.
const char* const NotChartable = "Selected parameter not supported by scope.";

// The list and chart need a register image even before any connection exists.
const TRegisterImage& BlankRegisterImage()
{
    // Function-local static: built on the first call and kept for the program's life, so Image()
    // can return a reference to it when there is no connection.
    static const TRegisterImage image;
    return image;
}

// index must lie within Pictures::ListImages; it is not checked here.
QIcon ListImage(int index)
{
    return QIcon(QString::fromLatin1(Pictures::ListImages[index]));
}

// The edit is parented at once, so it is owned even before a layout takes it.
QLineEdit* NewEdit(const char* name, const QString& text, QWidget* parent)
{
    auto* edit = new QLineEdit(text, parent);
    edit->setObjectName(QString::fromLatin1(name));
    return edit;
}

// The width of the longest register name in the list, with the cell's padding.
int NameColumnWidth(const QFontMetrics& metrics)
{
    // Walks FirstRegister..LastSearchedRegister inclusive and skips numbers RegisterMap has no
    // descriptor for.
    int widest = 0;
    for (std::uint32_t reg = FirstRegister; reg <= LastSearchedRegister; ++reg) {
        if (const RegisterDescriptor* d = RegisterMap::Find(reg))
            widest = std::max(widest, metrics.horizontalAdvance(QString::fromLatin1(d->Name)));
    }
    // Example: a longest name of 150 px gives 166, which CreateListPane then raises to its floor
    // of 170.
    return widest + 16;
}

QString TitleText(int windowNumber, bool live)
{
    // Example: window 2 gives "Parameters Monitor [2]" when live and "Parameters Monitor [2] (no
    // connection)" when stale.
    const QString title = QStringLiteral("Parameters Monitor [%1]").arg(windowNumber);
    return live ? title : title + QStringLiteral(" (no connection)");
}

// The motor position readout: large green digits on black.
QLabel* NewPositionReadout()
{
    // The text shown until the first UpdateList.
    auto* readout = new QLabel(QStringLiteral("0.000"));
    readout->setObjectName(QStringLiteral("panRelPos"));
    readout->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    readout->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    readout->setAutoFillBackground(true);
    QPalette palette = readout->palette();
    palette.setColor(QPalette::Window, Qt::black);
    // Starts in the live colour, matching showsLive's initial true, so ShowLiveness repaints only
    // on a real change.
    palette.setColor(QPalette::WindowText, ReadoutLiveColour);
    readout->setPalette(palette);
    QFont font(QStringLiteral("DejaVu Sans Mono"));
    font.setPointSize(20);
    font.setBold(true);
    readout->setFont(font);
    readout->setMinimumHeight(44);
    // Room for a readout of five whole digits, so a number that grows a
    // digit does not move the readout sideways.
    readout->setMinimumWidth(QFontMetrics(font).horizontalAdvance(QStringLiteral("-00000.0000")) +
                             2 * readout->frameWidth() + 8);
    return readout;
}

}  // namespace

// Signals are connected only after every control exists. If the host has already closed the
// window, the rest is skipped. Otherwise the list is filled and the buffers are sized to
// ChartPoints. All three series are drawn flat at zero, and the edits' texts are applied before
// liveness checking starts.
TfrmParams::TfrmParams(IToolWindowHost& host, int windowNumber, QWidget* parent)
    : TToolWindow(host, QStringLiteral("frmParameters%1").arg(windowNumber), parent), windowNumber(windowNumber)
{
    CreateControls();
    ConnectSignals();
    if (IsClosed())
        return;

    // Starting both clocks here puts the first list refresh ListIntervalMs after construction, and
    // the first chart sample one refresh interval after it.
    lastListUpdate.start();
    lastChartUpdate.start();
    FillList();
    for (std::vector<double>& trace : traces)
        trace.assign(ChartPoints, 0.0);
    // -1 marks a slot never sampled; ChartData skips these leading slots.
    pointTimesMs.assign(ChartPoints, -1);
    pointTexts.assign(ChartPoints, QString());
    chartClock.start();
    for (int i = 0; i < SeriesCount; ++i)
        ShowTrace(i);
    // Only the first series shows until the RegHallSensorsState register is charted.
    series[1]->setVisible(false);
    series[2]->setVisible(false);
    // Assumed live at first; livenessCheck corrects this within LivenessCheckMs.
    setWindowTitle(TitleText(windowNumber, true));
    // Puts the host's stored steps per unit into the edit before the edExit below applies it.
    LoadSettings();
    // Sets stepsPerUnit and stepsText from the loaded text; if the text is refused, stepsText is
    // still empty, so the edit is left as loaded.
    edExit(edRelPosScale);
    // Applying both scale edits sets scaleMin and scaleMax from their default texts, as
    // ApplyScaleEdits reads them.
    edExit(edScaleMin);
    edExit(edScaleMax);
    livenessCheck->start();
}

TfrmParams::~TfrmParams() = default;

void TfrmParams::CreateControls()
{
    // Initial size; the splitter below divides the same width of 857.
    resize(857, 532);
    deferredRefresh = new QTimer(this);
    // Single-shot, so several polls before it fires lead to one repaint; UpdateFromImage checks
    // isActive instead of restarting it.
    deferredRefresh->setSingleShot(true);
    livenessCheck = new QTimer(this);
    // Only started at the end of the constructor, once the list and the readout exist.
    livenessCheck->setInterval(LivenessCheckMs);

    QWidget* listPane = CreateListPane();
    QWidget* chartPane = CreateChartPane();
    auto* splitter = new QSplitter(Qt::Horizontal);
    splitter->addWidget(listPane);
    splitter->addWidget(chartPane);
    // Only the chart pane grows with the window.
    splitter->setStretchFactor(1, 1);
    // The list shows its three columns whole; the chart takes the rest.
    const int nameWidth = lvMonitor->columnWidth(ColumnParameter);
    // Example: a name column of 170 and a scroll-bar extent of 16 give 35 + 170 + 100 + 32 = 337,
    // so the list gets 337 and the chart 520; the floor is 330.
    const int listWidth =
        std::max(330, 35 + nameWidth + 100 + 2 * lvMonitor->style()->pixelMetric(QStyle::PM_ScrollBarExtent));
    splitter->setSizes({listWidth, 857 - listWidth});

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(splitter);

    // Tab goes down "Scope control" as it is laid out, not in creation order.
    setTabOrder(cbOscRate, cbAutoScale);
    setTabOrder(cbAutoScale, edScaleMax);
    setTabOrder(edScaleMax, edScaleMin);
}

QWidget* TfrmParams::CreateListPane()
{
    // Created here, before CreateControls reads its column width to size the splitter.
    lvMonitor = new QTreeWidget;
    lvMonitor->setObjectName(QStringLiteral("lvMonitor"));
    lvMonitor->setColumnCount(3);
    lvMonitor->setHeaderLabels({QString(), QStringLiteral("Parameter"), QStringLiteral("Value")});
    lvMonitor->headerItem()->setIcon(ColumnIcon, ListImage(2));
    lvMonitor->headerItem()->setIcon(ColumnParameter, ListImage(0));
    lvMonitor->headerItem()->setIcon(ColumnValue, ListImage(1));
    lvMonitor->setColumnWidth(ColumnIcon, 35);
    // At least 170 px, wider when a register name needs it.
    lvMonitor->setColumnWidth(ColumnParameter, std::max(170, NameColumnWidth(lvMonitor->fontMetrics())));
    lvMonitor->setColumnWidth(ColumnValue, 100);
    // lvMonitorSelectItem reads only the first selected item, so one row at a time.
    lvMonitor->setSelectionMode(QAbstractItemView::SingleSelection);
    lvMonitor->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Values are read-only here; a write happens only on a double-click.
    lvMonitor->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvMonitor->setIndentation(10);
    // Uniform row heights let the view skip measuring each row when UpdateList rewrites the
    // values.
    lvMonitor->setUniformRowHeights(true);
    lvMonitor->setAllColumnsShowFocus(true);

    auto* listFrame = new QWidget;
    listFrame->setMinimumWidth(10);
    auto* listLayout = new QVBoxLayout(listFrame);
    listLayout->setContentsMargins(0, 0, 0, 0);
    listLayout->addWidget(lvMonitor);
    return listFrame;
}

QWidget* TfrmParams::CreateChartPane()
{
    // CreateChart must come first: CreateChartMenu and the layout below both use the chartView it
    // builds.
    CreateChart();
    CreateChartMenu();
    auto* controls = new QHBoxLayout;
    controls->addWidget(CreateScopeGroup());
    // The I/O box is empty here and takes the spare width (stretch 1).
    controls->addWidget(NewNamed<QGroupBox>("gbIO", QStringLiteral("I/O")), 1);
    controls->addWidget(CreatePositionGroup());

    auto* rightPane = new QWidget;
    auto* rightLayout = new QVBoxLayout(rightPane);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    // The chart takes all the spare height above the controls.
    rightLayout->addWidget(chartView, 1);
    rightLayout->addLayout(controls);
    return rightPane;
}

void TfrmParams::CreateChart()
{
    chMonitor = new QChart;
    chMonitor->legend()->hide();
    chMonitor->setTitle(QString::fromLatin1(InitialTitle));
    chMonitor->setMargins(QMargins(4, 4, 4, 4));
    chMonitor->setBackgroundRoundness(0);
    axisX = new QValueAxis;
    // X is the sample index, 0 for the oldest to ChartPoints-1 for the newest; it is hidden
    // because points are plotted by index, not time.
    axisX->setRange(0, ChartPoints - 1);
    axisX->setVisible(false);
    axisY = new QValueAxis;
    // Starts at the member defaults of -50..50; SetAxisRange keeps it in step afterwards.
    axisY->setRange(scaleMin, scaleMax);
    axisY->setGridLineVisible(true);
    // %.6g keeps the labels short for both very large and very small ranges.
    axisY->setLabelFormat(QStringLiteral("%.6g"));
    chMonitor->addAxis(axisX, Qt::AlignBottom);
    chMonitor->addAxis(axisY, Qt::AlignLeft);
    const QColor colours[SeriesCount] = {QColor(0, 128, 0), QColor(0, 0, 255), QColor(255, 128, 64)};
    for (int i = 0; i < SeriesCount; ++i) {
        auto* s = new QLineSeries;
        s->setObjectName(QStringLiteral("serMonitor%1").arg(i + 1));
        s->setPen(QPen(colours[i], 2));
        // The series joins the chart before attachAxis, since Qt Charts attaches only axes and
        // series that belong to the same chart.
        chMonitor->addSeries(s);
        s->attachAxis(axisX);
        s->attachAxis(axisY);
        series[static_cast<std::size_t>(i)] = s;
    }
    chartView = new QChartView(chMonitor);
    chartView->setObjectName(QStringLiteral("chMonitor"));
    chartView->setRenderHint(QPainter::Antialiasing, false);
}

QGroupBox* TfrmParams::CreateScopeGroup()
{
    auto* scopeBox = new QGroupBox(QStringLiteral("Scope control"));
    scopeBox->setObjectName(QStringLiteral("gbScopeControl"));
    cbOscRate = new QComboBox;
    cbOscRate->setObjectName(QStringLiteral("cbOscRate"));
    // RefreshIntervalMs is looked up by this combo's index, so the items must keep the order of
    // RefreshRateTexts.
    cbOscRate->addItems(RefreshRateTexts());
    cbOscRate->setCurrentIndex(0);
    cbAutoScale = new QCheckBox(QStringLiteral("Auto scale"));
    cbAutoScale->setObjectName(QStringLiteral("cbAutoScale"));
    // Auto scale is on at the start, so the typed Max and Min matter only once it is cleared.
    cbAutoScale->setChecked(true);
    // The default texts match the defaults of scaleMax and scaleMin.
    edScaleMax = NewEdit("edScaleMax", QStringLiteral("50"), scopeBox);
    edScaleMin = NewEdit("edScaleMin", QStringLiteral("-50"), scopeBox);
    auto* scopeLayout = new QGridLayout(scopeBox);
    auto* rateLabel = new QLabel(QStringLiteral("Refresh rate"));
    SetBuddy(rateLabel, cbOscRate);
    scopeLayout->addWidget(rateLabel, 0, 0);
    scopeLayout->addWidget(cbOscRate, 0, 1);
    scopeLayout->addWidget(cbAutoScale, 1, 0, 1, 2);
    auto* maxLabel = new QLabel(QStringLiteral("Max"));
    SetBuddy(maxLabel, edScaleMax);
    scopeLayout->addWidget(maxLabel, 2, 0);
    scopeLayout->addWidget(edScaleMax, 2, 1);
    auto* minLabel = new QLabel(QStringLiteral("Min"));
    SetBuddy(minLabel, edScaleMin);
    scopeLayout->addWidget(minLabel, 3, 0);
    scopeLayout->addWidget(edScaleMin, 3, 1);
    return scopeBox;
}

QGroupBox* TfrmParams::CreatePositionGroup()
{
    auto* positionBox = new QGroupBox(QStringLiteral("Motor Position Monitor"));
    positionBox->setObjectName(QStringLiteral("gbMotorPosition"));
    panRelPos = NewPositionReadout();
    // A placeholder that LoadSettings overwrites with the host's value before edExit applies it.
    edRelPosScale = NewEdit("edRelPosScale", QStringLiteral("400"), positionBox);
    edRelPosScale->setAlignment(Qt::AlignRight);
    btnRelPosScaleSet = new QPushButton(QStringLiteral("Set"));
    btnRelPosScaleSet->setObjectName(QStringLiteral("btnRelPosScaleSet"));
    btnRelPosZero = new QPushButton(QStringLiteral("ZERO"));
    btnRelPosZero->setObjectName(QStringLiteral("btnRelPosZero"));
    auto* positionLayout = new QGridLayout(positionBox);
    positionLayout->addWidget(panRelPos, 0, 0, 1, 2);
    positionLayout->addWidget(new QLabel(QStringLiteral("Units")), 0, 2);
    auto* stepsLabel = new QLabel(QStringLiteral("Steps Per Unit"));
    SetBuddy(stepsLabel, edRelPosScale);
    positionLayout->addWidget(stepsLabel, 1, 0);
    positionLayout->addWidget(edRelPosScale, 1, 1);
    positionLayout->addWidget(btnRelPosScaleSet, 1, 2);
    positionLayout->addWidget(btnRelPosZero, 2, 1, 1, 2);
    return positionBox;
}

void TfrmParams::ConnectSignals()
{
    // The deferred repaint runs in the event loop after UpdateFromImage has returned.
    connect(deferredRefresh, &QTimer::timeout, this, &TfrmParams::RefreshWidgets);
    // Checked on its own timer, because a lost link stops the polls that would otherwise call
    // ShowLiveness.
    connect(livenessCheck, &QTimer::timeout, this, [this] { ShowLiveness(HasLiveValues()); });
    connect(lvMonitor, &QTreeWidget::itemSelectionChanged, this, &TfrmParams::lvMonitorSelectItem);
    connect(lvMonitor, &QTreeWidget::itemDoubleClicked, this, &TfrmParams::lvMonitorDblClick);
    connect(btnRelPosZero, &QPushButton::clicked, this, &TfrmParams::btnRelPosZeroClick);
    connect(btnRelPosScaleSet, &QPushButton::clicked, this, &TfrmParams::btnRelPosScaleSetClick);
    // Each edit commits through edExit, which picks the handler by comparing the pointer.
    for (QLineEdit* edit : {edScaleMax, edScaleMin, edRelPosScale})
        WireNumericEdit(edit, [this, edit] { edExit(edit); });
}

void TfrmParams::FillList()
{
    // The items and the pointer list are cleared together, so rowItems never holds deleted items.
    lvMonitor->clear();
    rowItems.clear();
    const TRegisterImage& image = Image();
    // BuildRows reports how many registers it could not place; one message is shown for each.
    int undefined = 0;
    // Each register's access comes from the current image, which is the blank one when there is no
    // connection.
    rows = BuildRows([&image](std::uint32_t reg) { return image.RegisterImage[reg].Access; }, undefined);
    for (int i = 0; i < undefined; ++i)
        ShowUserMessage(QStringLiteral("ListView Param add error!"));

    // One group item per group index; each row below is parented to the group BuildRows chose.
    std::array<QTreeWidgetItem*, GroupCount> groups{};
    for (int g = 0; g < GroupCount; ++g)
        groups[static_cast<std::size_t>(g)] = AddListGroup(lvMonitor, GroupHeader(g));
    for (const Row& row : rows) {
        // Rows show "-na-" until the first UpdateList. rowItems keeps the order of rows, which
        // FindRowRegister and UpdateList depend on.
        auto* item = new QTreeWidgetItem(
            groups[static_cast<std::size_t>(row.group)],
            {QString(), QString::fromLatin1(image.RegisterImage[row.reg].Name), QStringLiteral("-na-")});
        item->setIcon(ColumnIcon, ListImage(row.icon));
        rowItems.push_back(item);
    }
    lvMonitor->expandAll();
}

void TfrmParams::LoadSettings()
{
    // The host keeps steps per unit per window number, so each monitor has its own.
    edRelPosScale->setText(Host().StepsPerUnit(windowNumber));
}

const TRegisterImage& TfrmParams::Image() const
{
    // Falls back to the shared blank image while there is no connection.
    if (Comm())
        return *Comm();
    return BlankRegisterImage();
}

bool TfrmParams::HasLiveValues() const
{
    // All three must hold, and Comm() is checked before it is dereferenced.
    return Host().State() == Online && Comm() && Comm()->IsConnected();
}

// Without a poll the last values stay on screen: greyed and with the title
// saying so, they cannot pass for live ones.
void TfrmParams::ShowLiveness(bool live)
{
    // Called every LivenessCheckMs and at every poll, but repaints only on a change.
    if (live == showsLive)
        return;
    showsLive = live;
    setWindowTitle(TitleText(windowNumber, live));
    QPalette readoutPalette = panRelPos->palette();
    readoutPalette.setColor(QPalette::WindowText, live ? ReadoutLiveColour : ReadoutStaleColour);
    panRelPos->setPalette(readoutPalette);
    // An empty brush restores the default text colour; stale values take the palette's disabled
    // text colour.
    const QBrush valueBrush = live ? QBrush() : QBrush(palette().color(QPalette::Disabled, QPalette::Text));
    for (QTreeWidgetItem* item : rowItems)
        item->setForeground(ColumnValue, valueBrush);
}

void TfrmParams::SetComm(const std::shared_ptr<TThModComm>& thread)
{
    SetConnection(thread);
}

int TfrmParams::FindRowRegister(int row) const
{
    // Out-of-range rows, including the -1 of no selection, give -1.
    if (row < 0 || row >= RowCount())
        return -1;
    // Looks the register up by the row's name in the current image, so the answer follows the
    // image rather than a stored number.
    return RegisterNamed(Image(), rowItems[static_cast<std::size_t>(row)]->text(ColumnParameter));
}

// ---- Refresh --------------------------------------------------------------------

void TfrmParams::UpdateFromImage()
{
    // Liveness comes first, so the title and colours are right before anything is painted.
    ShowLiveness(HasLiveValues());
    // listDue latches: the list is refreshed at most every ListIntervalMs, and the flag stays set
    // until RefreshWidgets runs, even if a pending timer delays it.
    if (lastListUpdate.elapsed() >= ListIntervalMs) {
        listDue = true;
        lastListUpdate.start();
    }
    // The wanted range and a chart sample are taken at every poll, even when the painting has to
    // wait.
    UpdateAxis();
    UpdateChart();
    // A repaint already pending will pick up this poll's changes too.
    if (deferredRefresh->isActive())
        return;
    // The chart needs painting if any series got a point, or if the wanted range differs from the
    // axis.
    const bool chartDirty = std::find(seriesDirty.begin(), seriesDirty.end(), true) != seriesDirty.end() ||
                            wantedAxis.min != axisY->min() || wantedAxis.max != axisY->max();
    if (listDue) {
        // When the list is due, the repaint runs on the next event-loop pass and paints the chart
        // along with it.
        deferredRefresh->start(0);
    } else if (chartDirty) {
        // Points are taken at every poll; the picture follows at most every ChartPaintIntervalMs.
        const qint64 sincePaint = lastChartPaint.isValid() ? lastChartPaint.elapsed() : ChartPaintIntervalMs;
        deferredRefresh->start(static_cast<int>(std::max<qint64>(0, ChartPaintIntervalMs - sincePaint)));
    }
}

void TfrmParams::RefreshWidgets()
{
    // Runs right after the poll's hand-off has returned, while the next read
    // is already on the wire; the image stays as it is until that read ends.
    if (listDue) {
        listDue = false;
        UpdateList();
    }
    // The axis is set before the series, so new points fall in the new range.
    SetAxisRange(wantedAxis);
    for (int i = 0; i < SeriesCount; ++i) {
        if (seriesDirty[static_cast<std::size_t>(i)])
            ShowTrace(i);
    }
    // Used by UpdateFromImage to space out the next chart paint.
    lastChartPaint.start();
}

void TfrmParams::UpdateList()
{
    const TRegisterImage& image = Image();
    // The readout is worked out from the raw encoder position, the offset set by ZERO and the
    // applied steps per unit.
    panRelPos->setText(
        FormatRelativePosition(image.RegisterImage[RegEncoderPosition].IValue, zeroOffset, stepsPerUnit));
    std::size_t row = 0;
    QString text;
    // Pairs registers with rowItems in turn, counting only those HasOwnValue accepts; this lines
    // up only while rowItems is in the same register order FillList built.
    for (std::uint32_t reg = FirstRegister; reg <= LastSearchedRegister && row < rowItems.size(); ++reg) {
        if (!HasOwnValue(image.RegisterImage[reg].Access))
            continue;
        image.ValueText(static_cast<std::int32_t>(reg), text);
        QTreeWidgetItem* item = rowItems[row++];
        // Only changed cells are set, so unchanged rows are not repainted.
        if (item->text(ColumnValue) != text)
            item->setText(ColumnValue, text);
    }
}

void TfrmParams::UpdateAxis()
{
    // Auto scale uses only the visible traces, so hidden traces do not widen the range.
    if (cbAutoScale->isChecked()) {
        std::vector<const std::vector<double>*> shown;
        for (int i = 0; i < SeriesCount; ++i) {
            if (series[static_cast<std::size_t>(i)]->isVisible())
                shown.push_back(&traces[static_cast<std::size_t>(i)]);
        }
        wantedAxis = NiceAxisRange(AutoAxisRange(shown));
        return;
    }
    // Manual scale uses the limits last applied from the edits.
    wantedAxis = {scaleMin, scaleMax};
}

void TfrmParams::SetAxisRange(AxisRange range)
{
    // A range change lays the whole chart out again: only when it changes.
    // One call sets both ends, so the axis never holds a minimum above its maximum.
    if (axisY->min() != range.min || axisY->max() != range.max)
        axisY->setRange(range.min, range.max);
}

void TfrmParams::UpdateChart()
{
    // With no selection or an unknown register, nothing is sampled and the traces stay as they
    // are.
    const int reg = FindRowRegister(selectedRow);
    if (reg < 0)
        return;
    // Sampled at the chosen refresh rate; lastChartUpdate restarts only when a sample is taken.
    if (lastChartUpdate.elapsed() < RefreshIntervalMs(cbOscRate->currentIndex()))
        return;
    lastChartUpdate.start();

    const TRegisterImage& image = Image();
    const RegisterEntry& entry = image.RegisterImage[reg];
    // Not chartable: the title says so and the first series is hidden, with no point shifted in;
    // the other two series keep their visibility.
    if (!entry.Chartable) {
        chMonitor->setTitle(QString::fromLatin1(NotChartable));
        series[0]->setVisible(false);
        return;
    }
    series[0]->setVisible(true);
    // Times and texts move down by one and take the newest sample at the end, in step with the
    // traces.
    std::move(pointTimesMs.begin() + 1, pointTimesMs.end(), pointTimesMs.begin());
    pointTimesMs.back() = chartClock.elapsed();
    std::move(pointTexts.begin() + 1, pointTexts.end(), pointTexts.begin());
    pointTexts.back() = image.DisplayValue(reg);
    // Marks that the export has data; ClearTraces resets it to -1.
    sampledRegister = reg;
    const QString title = QString::fromLatin1(entry.Name);
    if (chMonitor->title() != title)
        chMonitor->setTitle(title);
    // This register drives all three series, one level each: the first series takes c and the
    // third takes a.
    if (reg == RegHallSensorsState) {
        series[1]->setVisible(true);
        series[2]->setVisible(true);
        const HallLevels levels = HallTraceLevels(entry.UValue);
        ShiftIn(0, levels.c);
        ShiftIn(1, levels.b);
        ShiftIn(2, levels.a);
        return;
    }
    series[1]->setVisible(false);
    series[2]->setVisible(false);
    double value = 0.0;
    // value starts at 0.0, so whatever GetValue does, the value pushed in is defined.
    image.GetValue(static_cast<std::uint32_t>(reg), value);
    ShiftIn(0, value);
}

// Drops the oldest y, appends the newest and flags the series; painting waits for RefreshWidgets.
void TfrmParams::ShiftIn(int index, double value)
{
    std::vector<double>& trace = traces[static_cast<std::size_t>(index)];
    // Moving doubles down by one is a plain copy; the trace must not be empty, and the constructor
    // sizes it to ChartPoints.
    std::move(trace.begin() + 1, trace.end(), trace.begin());
    trace.back() = value;
    seriesDirty[static_cast<std::size_t>(index)] = true;
}

void TfrmParams::ShowTrace(int index)
{
    const std::vector<double>& trace = traces[static_cast<std::size_t>(index)];
    // Each point's X is its index, matching axisX's 0..ChartPoints-1.
    QList<QPointF> points;
    points.reserve(static_cast<qsizetype>(trace.size()));
    for (std::size_t i = 0; i < trace.size(); ++i)
        points.append(QPointF(static_cast<double>(i), trace[i]));
    // replace swaps in all the points at once, so the series repaints once instead of once per
    // point.
    series[static_cast<std::size_t>(index)]->replace(points);
    seriesDirty[static_cast<std::size_t>(index)] = false;
}

void TfrmParams::ClearTraces()
{
    // Clears the sample history, so a new register's trace does not continue the old one;
    // sampledRegister at -1 disables the data menu items until the next sample.
    std::fill(pointTimesMs.begin(), pointTimesMs.end(), -1);
    std::fill(pointTexts.begin(), pointTexts.end(), QString());
    sampledRegister = -1;
    for (int i = 0; i < SeriesCount; ++i) {
        std::fill(traces[static_cast<std::size_t>(i)].begin(), traces[static_cast<std::size_t>(i)].end(), 0.0);
        ShowTrace(i);
    }
}

// ---- Events ---------------------------------------------------------------------

void TfrmParams::lvMonitorSelectItem()
{
    const QList<QTreeWidgetItem*> selected = lvMonitor->selectedItems();
    // Reset first, so every early return leaves no selection, which stops UpdateChart from
    // sampling.
    selectedRow = -1;
    if (selected.isEmpty())
        return;
    // Group headers are not in rowItems, so selecting a group leaves selectedRow at -1.
    const auto found = std::find(rowItems.begin(), rowItems.end(), selected.constFirst());
    if (found == rowItems.end())
        return;
    selectedRow = static_cast<int>(found - rowItems.begin());

    const int reg = FindRowRegister(selectedRow);
    // A non-chartable row keeps the scale edits and traces; UpdateChart then shows NotChartable.
    if (reg < 0 || !Image().RegisterImage[reg].Chartable)
        return;
    const RegisterEntry& entry = Image().RegisterImage[reg];
    // The register's own chart limits fill the edits and are applied at once, Min first, through
    // the same path as pressing Enter.
    edScaleMin->setText(QString::number(entry.ChartMin));
    edScaleMax->setText(QString::number(entry.ChartMax));
    edScaleKeyPress(edScaleMin);
    edScaleKeyPress(edScaleMax);
    ClearTraces();
}

void TfrmParams::lvMonitorDblClick()
{
    if (lvMonitor->selectedItems().isEmpty())
        return;
    const int reg = FindRowRegister(selectedRow);
    // Only read-write registers take the write.
    if (reg < 0 || Image().RegisterImage[reg].Access != AccessReadWrite)
        return;
    // The monitor outlives connections and gets a new one only with the next
    // Monitor poll: the write goes through the connection online now, and
    // while there is none no drive can take it.
    const std::shared_ptr<TThModComm> comm = OnlineComm();
    // With no connection online, nothing is written.
    if (!comm)
        return;
    // Writing 1 clears a held peak or extreme value in the drive.
    WriteValue(*comm, static_cast<std::uint16_t>(reg), 1.0);
}

void TfrmParams::btnRelPosZeroClick()
{
    // The current raw encoder position becomes the new zero; the readout shows it from the next
    // list refresh.
    zeroOffset = Image().RegisterImage[RegEncoderPosition].IValue;
}

void TfrmParams::btnRelPosScaleSetClick()
{
    ApplyStepsPerUnit();
}

void TfrmParams::ApplyStepsPerUnit()
{
    // A readout that cannot divide shows only dashes: such a value is
    // refused and the edit shows the value still in use.
    const std::optional<double> steps = UsableStepsPerUnit(ScanDecimal(edRelPosScale));
    // A refused value restores stepsText if one was ever applied; otherwise the typed text stays.
    if (!steps) {
        if (!stepsText.isEmpty())
            edRelPosScale->setText(stepsText);
        MarkApplied(edRelPosScale);
        return;
    }
    // If the host refuses to store the value, stepsPerUnit becomes 0.0; stepsText takes the edit's
    // text either way.
    stepsPerUnit = Host().SetStepsPerUnit(windowNumber, *steps) ? *steps : 0.0;
    stepsText = edRelPosScale->text();
}

void TfrmParams::edRelPosScaleKeyPress()
{
    ApplyStepsPerUnit();
    MarkApplied(edRelPosScale);
}

void TfrmParams::edScaleKeyPress(QLineEdit* edit)
{
    // Any edit other than edScaleMin counts as Max.
    ApplyScale(edit == edScaleMin ? ScaleEdit::Min : ScaleEdit::Max);
}

void TfrmParams::ApplyScale(ScaleEdit applied)
{
    // Both edits are read, with the one just applied named. The limits and texts come back from
    // ApplyScaleEdits, and each text is written back only where it differs.
    const ScaleLimits limits =
        ApplyScaleEdits(PutBackDecimalPoint(edScaleMax), PutBackDecimalPoint(edScaleMin), applied);
    scaleMin = limits.min;
    scaleMax = limits.max;
    if (edScaleMax->text() != limits.maxText)
        edScaleMax->setText(limits.maxText);
    if (edScaleMin->text() != limits.minText)
        edScaleMin->setText(limits.minText);
    MarkApplied(edScaleMax);
    MarkApplied(edScaleMin);
}

void TfrmParams::edExit(QLineEdit* edit)
{
    // Dispatches by pointer: the steps edit has its own handler, and both scale edits share one.
    if (edit == edRelPosScale)
        edRelPosScaleKeyPress();
    else
        edScaleKeyPress(edit);
}

// ---- Chart export -----------------------------------------------------------------

void TfrmParams::CreateChartMenu()
{
    chartMenu = new QMenu(this);
    chartMenu->setObjectName(QStringLiteral("pmChart"));
    // Adds an action with an object name and a handler; ShowChartMenu tells the picture action
    // apart by this name.
    const auto add = [this](const char* name, const QString& caption, void (TfrmParams::*handler)()) {
        QAction* action = chartMenu->addAction(caption);
        action->setObjectName(QString::fromLatin1(name));
        connect(action, &QAction::triggered, this, handler);
    };
    add("SaveChartPicture", QStringLiteral("Save Picture..."), &TfrmParams::SaveChartPicture);
    add("SaveChartData", QStringLiteral("Save Data..."), &TfrmParams::SaveChartData);
    add("CopyChartData", QStringLiteral("Copy Data"), &TfrmParams::CopyChartData);

    // The mouse's right button asks through the view; the keyboard's two ways
    // (the context-menu key, Shift+F10) are shortcuts of the focused chart,
    // the same on every platform.
    chartView->setFocusPolicy(Qt::StrongFocus);
    // A custom context menu hands the handler a view-local position, which ShowChartMenu maps to
    // global coordinates.
    chartView->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(chartView, &QWidget::customContextMenuRequested, this, &TfrmParams::ShowChartMenu);
    auto* keyboard = new QShortcut(chartView);
    keyboard->setKeys({QKeySequence(Qt::Key_Menu), QKeySequence(Qt::SHIFT | Qt::Key_F10)});
    // WidgetShortcut fires only while the chart has focus, which is why the view takes StrongFocus
    // above.
    keyboard->setContext(Qt::WidgetShortcut);
    // Opened from the keyboard, the menu appears at the centre of the view.
    connect(keyboard, &QShortcut::activated, this, [this] { ShowChartMenu(chartView->rect().center()); });
}

void TfrmParams::ShowChartMenu(const QPoint& position)
{
    // The data actions need a sampled register; Save Picture is always enabled.
    const bool sampled = sampledRegister >= 0;
    for (QAction* action : chartMenu->actions()) {
        if (action->objectName() != QLatin1String("SaveChartPicture"))
            action->setEnabled(sampled);
    }
    // popup does not block, and it takes global coordinates.
    chartMenu->popup(chartView->mapToGlobal(position));
}

QByteArray TfrmParams::ChartData() const
{
    if (sampledRegister < 0)
        return {};
    // The oldest valid slot comes after the leading -1 slots left by the last clear. Example: with
    // three samples taken since a clear, it is index ChartPoints-3.
    const auto oldest = std::find_if(pointTimesMs.begin(), pointTimesMs.end(), [](qint64 t) { return t >= 0; });
    if (oldest == pointTimesMs.end())
        return {};
    // Times count from the oldest point on the chart, as a recording's from its start.
    RecordingMetadata metadata = LiveValuesMetadata(Comm().get(), RefreshIntervalMs(cbOscRate->currentIndex()));
    // The start time is moved back by the oldest point's age: a point taken at 1000 ms on
    // chartClock, read at 5000 ms, moves it back by 4000 ms.
    metadata.startTime = metadata.startTime.addMSecs(*oldest - chartClock.elapsed());
    metadata.firmwareVersion = Image().DisplayValue(RegFirmwareVersion);
    std::vector<TimedText> points;
    for (std::size_t i = static_cast<std::size_t>(oldest - pointTimesMs.begin()); i < pointTimesMs.size(); ++i)
        points.push_back({pointTimesMs[i] - *oldest, pointTexts[i]});
    return FormatTimedValues(metadata, RecordingColumnName(static_cast<std::uint32_t>(sampledRegister)), points);
}

void TfrmParams::SaveChartPicture()
{
    ::SaveChartPicture(*chartView);
}

void TfrmParams::SaveChartData()
{
    ::SaveChartData(ChartData());
}

void TfrmParams::CopyChartData()
{
    const QByteArray data = ChartData();
    // ChartData is empty when nothing was sampled; the clipboard is then left as it was.
    if (!data.isEmpty())
        QGuiApplication::clipboard()->setText(QString::fromUtf8(data));
}
