#include "ChartWindow.h"

#include "BenchmarkChart.h"
#include "ExceptionDisplay.h"
#include "MainUnit.h"
#include "ResultFileReader.h"

#include <QChart>
#include <QChartView>
#include <QCoreApplication>
#include <QFrame>
#include <QMetaObject>
#include <QPainter>
#include <QPixmap>
#include <QTextDocument>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const char* const ChartWindowName = "ChartWindow";

// Three bars of rising height, in the colours of the three scores.
QIcon ChartIcon() {
    QPixmap picture(16, 16);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    const int heights[3] = {6, 10, 14};
    for (int i = 0; i < 3; ++i)
        painter.fillRect(1 + 5 * i, 15 - heights[i], 4, heights[i],
                         QColor(QLatin1String(SubBenchmarkColours[i])));
    return QIcon(picture);
}

} // namespace

std::vector<TChartBar> ChartBarsOfLines(const std::vector<std::string>& Lines) {
    std::vector<TChartBar> bars;
    for (const std::string& line : Lines) {
        const TReportLineReading reading = ReadReportLine(line);
        if (reading.Kind != TReportLineReading::rlBenchmark || reading.Benchmark.Failed)
            continue;
        const TBenchmarkLine& b = reading.Benchmark;
        bars.push_back({b.Name, b.Alignment, static_cast<double>(b.Sub1),
                        static_cast<double>(b.Sub2), static_cast<double>(b.Sub3)});
    }
    return bars;
}

TChartWindow::TChartWindow(TMainForm& Form)
    : QWidget(&Form, Qt::Window), FForm(Form), FChart(new QChart),
      FView(new QChartView(FChart, this)) {
    setObjectName(QLatin1String(ChartWindowName));
    setWindowTitle(QStringLiteral("Benchmark chart"));
    FView->setRenderHint(QPainter::Antialiasing);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(FView);
    resize(1100, 620);
    // The pane's view changes its document whenever it shows new lines.
    connect(Form.ReportRichEdit->document(), &QTextDocument::contentsChanged, this,
            [this] { ScheduleRefresh(); });
    Refresh();
}

void TChartWindow::showEvent(QShowEvent* Event) {
    Refresh();
    QWidget::showEvent(Event);
}

void TChartWindow::ScheduleRefresh() {
    if (FRefreshPosted || !isVisible())
        return;
    FRefreshPosted = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            FRefreshPosted = false;
            Guarded([&] { Refresh(); });
        },
        Qt::QueuedConnection);
}

void TChartWindow::Refresh() {
    const std::vector<std::string>& lines = FForm.ReportLines().Lines();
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
