// meridian_report: tables and charts from the result files and JSON of one or many machines.
#include "OutputFile.h"
#include "ReportChart.h"
#include "ReportFormats.h"
#include "ReportInput.h"

#include <CLI/CLI.hpp>

#include <QApplication>

#include <csignal>
#include <cstdio>
#include <iostream>
#include <map>

namespace {

// Exit codes: 0 the report is written (warnings or not), 1 no input gave any result, 2 wrong
// usage, 3 an output could not be written.
constexpr int ExitNoResults = 1;
constexpr int ExitUsage = 2;
constexpr int ExitOutput = 3;

// Standard error carries the report's own warnings. Qt's notes about the session (no
// XDG_RUNTIME_DIR, fonts) do not concern the chart, whose success is checked on its own; only
// Qt's critical and fatal messages are passed on.
void QtMessages(QtMsgType Type, const QMessageLogContext&, const QString& Message) {
    if (Type == QtCriticalMsg || Type == QtFatalMsg)
        std::cerr << "meridian_report: Qt: " << Message.toLocal8Bit().constData() << "\n";
}

int RenderChartFile(const TBenchmarkTable& Table, const std::string& FileName) {
    // The chart is drawn offscreen: the report never needs a display.
    qInstallMessageHandler(QtMessages);
    int argc = 3;
    char program[] = "meridian_report", option[] = "-platform", platform[] = "offscreen";
    char* argv[] = {program, option, platform, nullptr};
    QApplication application(argc, argv);
    std::string error;
    const std::string bytes = RenderReportChart(Table, FileName, error);
    if (bytes.empty()) {
        std::cerr << "meridian_report: chart " << FileName << ": " << error << "\n";
        return ExitOutput;
    }
    error = ReplaceFileWith(FileName, bytes);
    if (!error.empty()) {
        std::cerr << "meridian_report: " << error << "\n";
        return ExitOutput;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    // A closed pipe or a file size limit ends a write with an error, reported as exit code 3.
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);

    CLI::App app{"Tables and charts from Meridian's validation and benchmark files (and the JSON "
                 "of meridian_cli) of one or many machines.\nExit codes: 0 report written, 1 no "
                 "input gave any result, 2 wrong usage, 3 an output could not be written.",
                 "meridian_report"};
    std::vector<std::string> inputs;
    std::string format = "markdown";
    std::string out;
    std::string chart;
    bool detail = false;
    bool allBlocks = false;
    app.add_option("FILES", inputs,
                   "validation or benchmark files (CR LF or LF), or JSON of meridian_cli")
        ->required();
    const std::map<std::string, TReportFormat> formats = {
        {"markdown", rfMarkdown}, {"csv", rfCsv}, {"json", rfJson}, {"html", rfHtml}};
    app.add_option("--format", format, "markdown (default), csv, json or html")
        ->check(CLI::IsMember({"markdown", "csv", "json", "html"}));
    app.add_option("--out", out, "write the tables to this file (default: standard output)");
    app.add_flag("--detail", detail, "show Sub1, Sub2 and Sub3 beside Bench");
    app.add_flag("--all-blocks", allBlocks,
                 "every block of a result file as a run of its own (default: the last block)");
    app.add_option("--chart", chart,
                   "also draw a chart into FILE.png or FILE.svg: one machine's stacked scores, "
                   "or every machine's Bench relative to StrCopy_RTL_IA32")
        ->check([](const std::string& Name) {
            const auto ends = [&](const char* End) {
                const std::string end = End;
                return Name.size() > end.size() &&
                       Name.compare(Name.size() - end.size(), end.size(), end) == 0;
            };
            return ends(".png") || ends(".svg") ? std::string()
                                                : std::string("the chart file ends in .png or "
                                                              ".svg: " +
                                                              Name);
        });
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        std::cout << app.help();
        return 0;
    } catch (const CLI::ParseError& e) {
        std::cerr << "meridian_report: " << e.what() << "\nRun with --help for the options.\n";
        return ExitUsage;
    }

    TReport report;
    report.Detail = detail;
    std::vector<TMachineResults> runs;
    for (const std::string& input : inputs) {
        std::vector<TMachineResults> read = ReadReportInput(input, allBlocks, report.Warnings);
        for (TMachineResults& run : read)
            runs.push_back(std::move(run));
    }
    for (const TReadWarning& warning : report.Warnings)
        std::cerr << "meridian_report: warning: " << WarningText(warning) << "\n";
    if (runs.empty()) {
        std::cerr << "meridian_report: none of the inputs holds results\n";
        return ExitNoResults;
    }
    report.Benchmark = MakeBenchmarkTable(runs);
    report.Validation = MakeValidationTable(runs);

    const std::string text = FormatReport(report, formats.at(format));
    const std::string error = out.empty() ? WriteStandardOutput(text) : ReplaceFileWith(out, text);
    if (!error.empty()) {
        std::cerr << "meridian_report: " << error << "\n";
        return ExitOutput;
    }
    if (!chart.empty())
        return RenderChartFile(report.Benchmark, chart);
    return 0;
}
