#include "ReportChart.h"

#include "BenchmarkChart.h"

#include <QChart>

#include <cmath>

std::string RenderReportChart(const TBenchmarkTable& Table, const std::string& FileName,
                              std::string& Error) {
    if (Table.Machines.empty()) {
        Error = "no benchmark results to draw";
        return {};
    }
    QChart chart;
    QSize size;
    if (Table.Machines.size() == 1) {
        const TMachineColumn& machine = Table.Machines.front();
        std::vector<TChartBar> bars;
        for (const TBenchmarkLine& line : machine.Run.Benchmarks)
            if (!line.Failed)
                bars.push_back({line.Name, line.Alignment, static_cast<double>(line.Sub1),
                                static_cast<double>(line.Sub2), static_cast<double>(line.Sub3)});
        FillStackedChart(chart, GroupChartBars(bars),
                         QString::fromLatin1(machine.Label + ": " + MachineDescription(machine)));
        size = QSize(1600, 800);
    } else {
        std::vector<std::string> entries;
        for (const TBenchmarkRow& row : Table.Rows)
            entries.push_back(row.Entry);
        std::vector<TRelativeSeries> series;
        for (std::size_t m = 0; m < Table.Machines.size(); ++m) {
            TRelativeSeries machine{Table.Machines[m].Label, {}};
            for (const TBenchmarkRow& row : Table.Rows)
                machine.Ratios.push_back(row.Cells[m].Relative ? *row.Cells[m].Relative : NAN);
            series.push_back(std::move(machine));
        }
        FillRelativeChart(chart, entries, series,
                          QStringLiteral("Bench relative to %1 on each machine")
                              .arg(QLatin1String(ReferenceEntryName)));
        const int perEntry = 6 + 7 * static_cast<int>(Table.Machines.size());
        size = QSize(1100, 160 + perEntry * static_cast<int>(entries.size()));
    }
    QString error;
    const QByteArray bytes =
        RenderChart(chart, QString::fromLocal8Bit(FileName.c_str()), size, error);
    if (bytes.isEmpty()) {
        Error = error.toStdString();
        return {};
    }
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}
