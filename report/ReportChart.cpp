/*
 * Draws the report's one chart and returns it as image bytes. A single machine without intervals
 * gets stacked bars of its three scores; every other non-empty table gets one series of ratios per
 * machine over a shared list of entries. Both branches fill the same chart object and choose a
 * size, and the common end renders them. An empty string means failure, with the reason in Error,
 * so callers must test the result and not only Error, which is left untouched on success.
 */
#include "ReportChart.h"

#include "BenchmarkChart.h"

#include <QChart>

#include <cmath>

namespace report {

namespace {

// The axis title: what every machine's ratio is relative to.
QString RatioAxisTitle(const TBenchmarkTable& Table) {
    // Machines without a baseline are skipped, so baselines "A", "" and "A" still give a title
    // naming A. The first two different names end the search with the general text; if no machine
    // has one, the title names no reference at all.
    std::string common;
    for (const std::string& baseline : Table.Baseline) {
        if (baseline.empty())
            continue;
        if (!common.empty() && common != baseline)
            return QStringLiteral("Bench relative to each machine's baseline (lower is faster)");
        common = baseline;
    }
    if (common.empty())
        return QStringLiteral("Bench ratio (lower is faster)");
    return QStringLiteral("Bench relative to %1 (lower is faster)").arg(ChartText(common));
}

} // namespace

std::string RenderReportChart(const TBenchmarkTable& Table, const std::string& FileName,
                              std::string& Error) {
    if (Table.Machines.empty()) {
        Error = "no benchmark results to draw";
        return {};
    }
    QChart chart;
    QSize size;
    // Intervals.front() is read only after the size test. A single machine with intervals takes
    // the other branch, since stacked bars have no place for them.
    if (Table.Machines.size() == 1 && !Table.Intervals.front()) {
        // One machine's scores: the window's stacked chart, failed entries set apart.
        const TMachineColumn& machine = Table.Machines.front();
        std::vector<TChartBar> bars;
        for (const TBenchmarkRow& row : Table.Rows) {
            const TBenchmarkCell& cell = row.Cells.front();
            if (!cell.Present)
                continue;
            // The alignment starts as '?' because the table's rows don't carry it; the loop over
            // the run's lines below fills it in by name. Scores stay 0 for an entry without them,
            // so its bar is still listed.
            TChartBar bar{row.Entry, '?', 0, 0, 0, cell.Failed || cell.ValidationFailed};
            if (cell.HasScores) {
                bar.Sub1 = static_cast<double>(cell.Sub1);
                bar.Sub2 = static_cast<double>(cell.Sub2);
                bar.Sub3 = static_cast<double>(cell.Sub3);
            }
            bars.push_back(bar);
        }
        // A bar whose name matches no line keeps '?'. If several lines share a name, the last one
        // decides.
        for (const TBenchmarkLine& line : machine.Run.Benchmarks)
            for (TChartBar& bar : bars)
                if (bar.Name == line.Name)
                    bar.Alignment = line.Alignment;
        FillStackedChart(chart, GroupChartBars(bars),
                         ChartText(machine.Label + ": " + MachineDescription(machine)));
        size = QSize(1600, 800);
    } else {
        std::vector<std::string> entries;
        for (const TBenchmarkRow& row : Table.Rows)
            entries.push_back(row.Entry);
        std::vector<TRelativeSeries> series;
        for (std::size_t m = 0; m < Table.Machines.size(); ++m) {
            TRelativeSeries machine{Table.Machines[m].Label, {}, {}, {}, {}};
            for (const TBenchmarkRow& row : Table.Rows) {
                // Each row adds exactly one value to all four vectors, even when the machine has
                // no result. NAN fills the gap, so index r means the same entry in every series
                // and in labels.
                const TBenchmarkCell& cell = row.Cells[m];
                machine.Ratios.push_back(cell.Relative ? *cell.Relative : NAN);
                machine.Low.push_back(cell.RelativeLow ? *cell.RelativeLow : NAN);
                machine.High.push_back(cell.RelativeHigh ? *cell.RelativeHigh : NAN);
                machine.Failed.push_back(cell.Present && (cell.Failed || cell.ValidationFailed));
            }
            series.push_back(std::move(machine));
        }
        // Failed entries keep their place: named as failed on the axis.
        std::vector<std::string> labels = entries;
        // One failure on one machine is enough to mark the entry's label, as the axis is shared by
        // all series.
        for (std::size_t r = 0; r < Table.Rows.size(); ++r) {
            bool failed = false;
            for (const TBenchmarkCell& cell : Table.Rows[r].Cells)
                failed = failed || (cell.Present && (cell.Failed || cell.ValidationFailed));
            if (failed)
                labels[r] += " (Failed)";
        }
        bool intervals = false;
        for (bool machine : Table.Intervals)
            intervals = intervals || machine;
        FillRelativeChart(chart, labels, series,
                          intervals ? QStringLiteral("Bench ratio per entry and machine, with 95 % "
                                                     "intervals where measured")
                                    : QStringLiteral("Bench ratio per entry and machine (single "
                                                     "runs, no intervals)"),
                          RatioAxisTitle(Table));
        // The height grows with both counts so that bars keep their thickness: 2 machines give 6 +
        // 7 * 2 = 20 per entry, and 30 entries then give 160 + 20 * 30 = 760.
        const int perEntry = 6 + 7 * static_cast<int>(Table.Machines.size());
        size = QSize(1100, 160 + perEntry * static_cast<int>(entries.size()));
    }
    QString error;
    const QByteArray bytes =
        RenderChart(chart, QString::fromLocal8Bit(FileName.c_str()), size, error);
    // Empty bytes are the sign of failure, not the text in error. The array's size is passed on
    // explicitly because image data may contain zero bytes.
    if (bytes.isEmpty()) {
        Error = error.toStdString();
        return {};
    }
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

} // namespace report
