/*
 * Draws the report pane's lines as stacked bars, or a ranking file as a relative chart, in one
 * window with a single QChart for both. Pane lines pass through ChartBarsOfLines and
 * GroupChartBars into FillStackedChart; a ranking passes through the report reader and its table
 * into FillRelativeChart. FShowsRanking decides which of the two holds the chart: while it is set,
 * Refresh returns at once, and pane changes wait until FollowPane clears it. Changes of the pane's
 * document reach Refresh through one queued call, while showing the window refreshes directly.
 */
#include "app/ChartWindow.h"

#include "app/ExceptionDisplay.h"
#include "app/MainUnit.h"
#include "charts/BenchmarkChart.h"
#include "results/ResultFileReader.h"
#include "tables/ReportChartData.h"
#include "tables/ReportTables.h"

#include <QAction>
#include <QChart>
#include <QChartView>
#include <QCoreApplication>
#include <QFileDialog>
#include <QFrame>
#include <QMessageBox>
#include <QMetaObject>
#include <QPainter>
#include <QPixmap>
#include <QScrollArea>
#include <QTextDocument>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>
#include <unordered_set>

namespace {

// FindChartWindow looks the window up by this object name, so the constructor must set the same
// one.
const char* const ChartWindowName = "ChartWindow";

// Three bars of rising height, in the colours of the three scores.
QIcon ChartIcon() {
    QPixmap picture(16, 16);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    // Each bar is 4 pixels wide with a gap of 1, and all stand on the same row: the first starts
    // at x 1, y 9 with height 6, the last at x 11, y 1 with height 14.
    const int heights[3] = {6, 10, 14};
    for (int i = 0; i < 3; ++i)
        painter.fillRect(1 + 5 * i, 15 - heights[i], 4, heights[i],
                         QColor(QLatin1String(SubBenchmarkColours[i])));
    return QIcon(picture);
}

} // namespace

// Works in passes because a line's meaning can depend on a later one: a failed validation may
// stand below the benchmark line it marks. Names alone are compared, so a failed validation at one
// alignment marks the bars of that name at every alignment.
std::vector<TChartBar> ChartBarsOfLines(const std::vector<std::string>& Lines) {
    std::unordered_set<std::string> failedValidation;
    std::vector<TReportLineReading> readings;
    for (const std::string& line : Lines) {
        TReportLineReading reading = ReadReportLine(line);
        if (reading.Kind == TReportLineReading::rlValidation && !reading.Validation.Passed)
            failedValidation.insert(reading.Validation.Name);
        if (reading.Kind == TReportLineReading::rlBenchmark)
            readings.push_back(std::move(reading));
    }
    // A name measured again keeps its first bar (GroupChartBars); a failed line of an entry that
    // also has a measured line gives way to it.
    std::unordered_set<std::string> measured;
    // With a failed and a measured line for the same name, in either order, just the measured one
    // gives a bar. If all lines of a name failed, each keeps its bar here.
    for (const TReportLineReading& reading : readings)
        if (!reading.Benchmark.Failed)
            measured.insert(reading.Benchmark.Name);
    std::vector<TChartBar> bars;
    for (const TReportLineReading& reading : readings) {
        if (reading.Benchmark.Failed && measured.count(reading.Benchmark.Name))
            continue;
        const TBenchmarkLine& b = reading.Benchmark;
        // Starts as a failed bar with zero scores, which is what a failed line keeps. A measured
        // line replaces it, and its Failed mark then comes from the validation lines.
        TChartBar bar{b.Name, b.Alignment, 0, 0, 0, true};
        if (!b.Failed)
            bar = {b.Name,
                   b.Alignment,
                   static_cast<double>(b.Sub1),
                   static_cast<double>(b.Sub2),
                   static_cast<double>(b.Sub3),
                   failedValidation.count(b.Name) > 0};
        bars.push_back(bar);
    }
    return bars;
}

// The form is the parent, so it owns the window and deletes it; Qt::Window still makes it a
// separate top-level window.
TChartWindow::TChartWindow(TMainForm& Form)
    : QWidget(&Form, Qt::Window), FForm(Form), FChart(new QChart),
      FView(new QChartView(FChart, this)) {
    setObjectName(QLatin1String(ChartWindowName));
    setWindowTitle(QStringLiteral("Benchmark chart"));
    FView->setRenderHint(QPainter::Antialiasing);
    auto* tools = new QToolBar(this);
    FOpenRanking = tools->addAction(QStringLiteral("Open ranking\u2026"));
    FOpenRanking->setObjectName(QStringLiteral("OpenRankingAction"));
    FOpenRanking->setToolTip(
        QStringLiteral("Show a ranking (JSON of meridian_cli rank or compare) with its intervals"));
    FFollowPane = tools->addAction(QStringLiteral("Follow the pane"));
    FFollowPane->setObjectName(QStringLiteral("FollowPaneAction"));
    // Enabled while a ranking is shown, since there is nothing to go back from otherwise.
    FFollowPane->setEnabled(false);
    connect(FOpenRanking, &QAction::triggered, this, [this] {
        Guarded([&] {
            const QString name =
                QFileDialog::getOpenFileName(this, QStringLiteral("Open ranking"), QString(),
                                             QStringLiteral("JSON (*.json);;All files (*)"));
            // An empty name means the dialog was cancelled; the chart stays as it is.
            if (name.isEmpty())
                return;
            std::string error;
            if (!OpenRanking(name.toLocal8Bit().toStdString(), error))
                QMessageBox::warning(this, QStringLiteral("Open ranking"),
                                     QString::fromLocal8Bit(error.c_str()));
        });
    });
    connect(FFollowPane, &QAction::triggered, this, [this] { Guarded([&] { FollowPane(); }); });
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(tools);
    // A ranking of many entries is taller than the window: the view scrolls then.
    auto* scroll = new QScrollArea(this);
    // The view fills the scroll area, but not below its minimum height. OpenRanking raises that
    // height to make a long ranking scroll, and FollowPane sets it back to 0.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(FView);
    layout->addWidget(scroll);
    resize(1100, 620);
    // The pane's view changes its document whenever it shows new lines.
    connect(Form.ReportRichEdit->document(), &QTextDocument::contentsChanged, this,
            [this] { ScheduleRefresh(); });
    Refresh();
}

// ScheduleRefresh ignores changes while the window is hidden, so the lines added meanwhile are
// caught up with here.
void TChartWindow::showEvent(QShowEvent* Event) {
    Refresh();
    QWidget::showEvent(Event);
}

void TChartWindow::ScheduleRefresh() {
    if (FRefreshPosted || !isVisible())
        return;
    // The flag folds a burst into one call: after the first of 300 changes the other 299 return
    // above. It is cleared before Refresh runs, so a change made during drawing can post again,
    // and an exception in Refresh cannot block later refreshes.
    FRefreshPosted = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            FRefreshPosted = false;
            Guarded([&] { Refresh(); });
        },
        Qt::QueuedConnection);
}

bool TChartWindow::OpenRanking(const std::string& FileName, std::string& Error) {
    std::vector<TReadWarning> warnings;
    bool failed = false;
    std::vector<report::TMachineResults> runs =
        report::ReadReportInput(FileName, false, warnings, failed);
    // The size is tested first, so front() is not reached for an empty result. Files with several
    // runs are turned down too.
    const bool ranking = runs.size() == 1 && !runs.front().Ranked.empty();
    // Nothing of the chart or the window's state has been touched yet, so a refused file leaves
    // the current view intact. The reader's warnings follow the reason, one per line.
    if (!ranking) {
        Error = FileName + ": no ranking (the JSON of meridian_cli rank or compare)";
        for (const TReadWarning& warning : warnings)
            Error.append("\n").append(WarningText(warning));
        return false;
    }
    const report::TBenchmarkTable table = report::MakeBenchmarkTable(runs);
    const TRelativeChartData data = report::RelativeChartOfTable(table, report::coRatio);
    const std::string baseline = table.Baseline.front();
    FillRelativeChart(
        *FChart, data,
        ChartText("Ranking " + FileName + ": " + std::to_string(data.Entries.size()) +
                  " entries, fastest first"),
        baseline.empty()
            ? QStringLiteral("Bench ratio (lower is faster)")
            : QStringLiteral("Bench relative to %1 (lower is faster)").arg(ChartText(baseline)));
    // The chart keeps every entry's row as high as in the report's image; a long ranking is
    // scrolled.
    FView->setMinimumHeight(RelativeChartSize(static_cast<int>(data.Entries.size()),
                                              static_cast<int>(data.Machines.size()))
                                .height());
    // The pane's groups are no longer on the chart, so the record of what was drawn is dropped
    // with them.
    FGroups.clear();
    FDrawnLines.clear();
    FShowsRanking = true;
    FFollowPane->setEnabled(true);
    if (isVisible()) {
        for (int round = 0; round < 4; ++round)
            QCoreApplication::sendPostedEvents();
        FView->repaint();
    }
    return true;
}

// The flag must fall before Refresh, which would return at once otherwise. Removing the series
// matters for an empty pane: its lines equal the cleared FDrawnLines, and just the missing series
// makes Refresh draw.
void TChartWindow::FollowPane() {
    FShowsRanking = false;
    FFollowPane->setEnabled(false);
    FView->setMinimumHeight(0);
    FChart->removeAllSeries();
    Refresh();
}

void TChartWindow::Refresh() {
    if (FShowsRanking)
        return;
    const std::vector<std::string>& lines = FForm.PaneLines().Lines();
    // Equal lines need no new chart, for instance when a sort ends in the order already drawn. A
    // chart without series is filled in any case, as at the first call.
    if (lines == FDrawnLines && !FChart->series().isEmpty())
        return;
    FDrawnLines = lines;
    FGroups = GroupChartBars(ChartBarsOfLines(lines));
    std::size_t bars = 0;
    for (const TChartGroup& group : FGroups)
        bars += group.Bars.size();
    FillStackedChart(*FChart, FGroups,
                     QStringLiteral("Benchmark lines of the report: %1 routines, %2 copies")
                         .arg(FGroups.size())
                         .arg(bars));
    // Qt Charts lays out the new bars, axes and title through posted events, which post more
    // of their own. During Benchmark All events are let through only once per entry, so
    // without these rounds the chart would show a half-done layout until the next entry.
    if (isVisible()) {
        for (int round = 0; round < 4; ++round)
            QCoreApplication::sendPostedEvents();
        FView->repaint();
    }
}

// Takes its place from the Save button, which must already have its geometry: with that one at
// left 16 and 23 wide, this one starts at 40.
QToolButton* AddChartSpeedButton(TMainForm& Form) {
    auto* button = new QToolButton(Form.TopPanel);
    button->setObjectName(QStringLiteral("ChartSpeedButton"));
    const QRect save = Form.SaveSpeedButton->geometry();
    button->setGeometry(save.left() + save.width() + 1, save.top(), save.width(), save.height());
    button->setIcon(ChartIcon());
    button->setAutoRaise(true);
    button->setToolTip(QStringLiteral("Chart of the benchmark lines"));
    QObject::connect(button, &QToolButton::clicked, &Form, [&Form] {
        Guarded([&] {
            // Looked up at each click instead of being kept in a pointer. Closing just hides the
            // window, so a later click finds the same one, with its ranking if it showed one.
            TChartWindow* window = FindChartWindow(Form);
            if (!window)
                window = new TChartWindow(Form);
            window->show();
            window->raise();
            window->activateWindow();
        });
    });
    return button;
}

TChartWindow* FindChartWindow(TMainForm& Form) {
    // Only the button creates a child of this name.
    return static_cast<TChartWindow*>(
        Form.findChild<QWidget*>(QLatin1String(ChartWindowName), Qt::FindDirectChildrenOnly));
}
