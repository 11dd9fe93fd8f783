/*
 * Builds the advanced window's two pages and drives them from two timers. The stats timer copies
 * the communication thread's link counters into the table, and the GL timer asks the panel to
 * repaint; each paint draws the shared program trace and feeds it the iq value held in the
 * register image. The window reads nothing from the drive itself: the counters and iq are whatever
 * the communication thread last stored.
 */
#include "config/Frmhadvanced.h"

#include "comm/Thmodcomm.h"
#include "config/AdvancedLogic.h"
#include "config/AdvancedScene.h"
#include "gl/OpenGLTarnPanel.h"
#include "windowkit/PagesAndTimers.h"

#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

using namespace Advanced;

namespace {

enum Column { ColumnParameter = 0, ColumnValue = 1 };

}  // namespace

TfrmAdvanced::TfrmAdvanced(IToolWindowHost& host, QWidget* parent)
    : TToolWindow(host, QStringLiteral("frmAdvanced"), parent)
{
    // Controls come first: ConnectSignals and the timer start use the pointers CreateControls
    // fills in.
    CreateControls();
    ConnectSignals();
    StartTimersIfOpen(*this, {tmrModbusStats, glTimer});
}

TfrmAdvanced::~TfrmAdvanced() = default;

void TfrmAdvanced::CreateControls()
{
    setWindowTitle(QStringLiteral("Advanced settings & Info"));
    resize(ClientSize);

    PageControl1 = LayOutPages(this,
                               {
                                   {CreateStatsPage(), QStringLiteral("Modbus Stats")},
                                   {CreateGlPage(), QStringLiteral("OpenGL Test")},
                               },
                               1);
    tmrModbusStats = NewWindowTimer(this, "tmrModbusStats", StatsIntervalMs);
    glTimer = NewWindowTimer(this, "glTimer", GlIntervalMs);
}

QWidget* TfrmAdvanced::CreateStatsPage()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("tabModbus"));

    // Row count and parameter names come from CounterRows, so a new entry there gets its own row
    // here with no other change.
    lvModbusStats = new QTableWidget(static_cast<int>(CounterRows.size()), 2);
    lvModbusStats->setObjectName(QStringLiteral("lvModbusStats"));
    lvModbusStats->setHorizontalHeaderLabels({QStringLiteral("Parameter"), QStringLiteral("Value")});
    lvModbusStats->verticalHeader()->hide();
    lvModbusStats->setShowGrid(true);
    lvModbusStats->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvModbusStats->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvModbusStats->setSelectionMode(QAbstractItemView::SingleSelection);
    lvModbusStats->horizontalHeader()->setSectionResizeMode(ColumnParameter, QHeaderView::Stretch);
    for (int row = 0; row < static_cast<int>(CounterRows.size()); ++row) {
        lvModbusStats->setItem(
            row, ColumnParameter,
            new QTableWidgetItem(QString::fromLatin1(CounterRows[static_cast<std::size_t>(row)].parameter)));
        // Each value cell gets an empty item now, so item(row, ColumnValue) in the stats timer
        // never finds a missing cell.
        lvModbusStats->setItem(row, ColumnValue, new QTableWidgetItem);
    }

    btnModStatsReset = new QPushButton(QStringLiteral("Reset"));
    btnModStatsReset->setObjectName(QStringLiteral("btnModStatsReset"));

    auto* buttons = new QVBoxLayout;
    buttons->addWidget(btnModStatsReset);
    buttons->addStretch(1);
    auto* layout = new QHBoxLayout(page);
    layout->addWidget(lvModbusStats, 1);
    layout->addLayout(buttons);
    return page;
}

QWidget* TfrmAdvanced::CreateGlPage()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("tabOpenGL"));

    glPanel = new TOpenGLTarnPanel;
    glPanel->setObjectName(QStringLiteral("glPanel"));
    glPanel->Font2D_Enabled = true;
    glPanel->Font2D_Type = {QStringLiteral("Arial"), 24, AnsiCharSet};
    glPanel->Font3D_Enabled = true;
    glPanel->Font3D_Type = {QStringLiteral("Times New Roman"), 1, AnsiCharSet};
    glPanel->Font3D_MaxDeviation = 0.01;
    glPanel->Font3D_Extrustion = 0.001;
    glPanel->Border = true;

    // The panel has no frame of its own: its sunken edge is drawn around it.
    auto* edge = new QFrame;
    edge->setObjectName(QStringLiteral("glPanelBorder"));
    edge->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    auto* edgeLayout = new QVBoxLayout(edge);
    edgeLayout->setContentsMargins(2, 2, 2, 2);
    edgeLayout->addWidget(glPanel);

    GroupBox1 = new QGroupBox(QStringLiteral("GroupBox1"));
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    auto* boxLayout = new QVBoxLayout(GroupBox1);
    boxLayout->addWidget(edge);

    auto* layout = new QVBoxLayout(page);
    layout->addWidget(GroupBox1);
    return page;
}

void TfrmAdvanced::ConnectSignals()
{
    connect(tmrModbusStats, &QTimer::timeout, this, &TfrmAdvanced::tmrModbusStatsTimer);
    connect(btnModStatsReset, &QPushButton::clicked, this, &TfrmAdvanced::btnModStatsResetClick);
    connect(glTimer, &QTimer::timeout, this, &TfrmAdvanced::glTimerTimer);
    // The panel calls these function hooks directly rather than through Qt signals; each lambda
    // captures this and passes the panel on.
    glPanel->OnInit = [this](TOpenGLTarnPanel& sender) { glPanelInit(sender); };
    glPanel->OnResize = [this](TOpenGLTarnPanel& sender) { glPanelResize(sender); };
    glPanel->OnPaint = [this](TOpenGLTarnPanel& sender) { glPanelPaint(sender); };
}

void TfrmAdvanced::tmrModbusStatsTimer()
{
    // Frozen while the drive is not online.
    if (!Comm() || Host().State() != Online)
        return;
    // Statistics returns a copy, so all six rows come from one set of counters even while the
    // thread updates its own.
    const LinkStatistics statistics = Comm()->Statistics();
    for (int row = 0; row < static_cast<int>(CounterRows.size()); ++row) {
        // The member pointer in each row picks its counter from the copy, for example row 4 reads
        // Timeouts.
        const std::uint32_t value = statistics.*(CounterRows[static_cast<std::size_t>(row)].counter);
        lvModbusStats->item(row, ColumnValue)->setText(CounterText(value));
    }
}

void TfrmAdvanced::btnModStatsResetClick()
{
    // The table shows the cleared counters only at the next stats tick, and only while online.
    if (Comm())
        Comm()->ResetStatistics();
}

void TfrmAdvanced::glPanelInit(TOpenGLTarnPanel&)
{
    SetUpScene();
}

void TfrmAdvanced::glPanelResize(TOpenGLTarnPanel& sender)
{
    ResizeScene(sender);
}

void TfrmAdvanced::glPanelPaint(TOpenGLTarnPanel& sender)
{
    // With no communication thread the trace is fed 0, so it decays toward zero instead of
    // stopping.
    const double iq = Comm() ? Comm()->RegisterImage[RegVectorIqCurrent].RValue : 0.0;
    // Every paint adds a sample, so at one paint per 25 ms tick the 400 samples span about ten
    // seconds; extra repaints make it scroll faster.
    PaintScene(sender, ProgramTrace(), iq);
}

void TfrmAdvanced::glTimerTimer()
{
    // Only requests a repaint; the drawing and the new trace sample happen in glPanelPaint.
    glPanel->update();
}
