// meridian_report: tables and charts from the result files and JSON of one or many machines.
#include "ReportChart.h"
#include "ReportFormats.h"
#include "ReportInput.h"
#include "ReportOutput.h"
#include "ResultFileSignals.h"

#include "MeridianVersion.h"

#include <CLI/CLI.hpp>

#include <QApplication>

#include <cstdio>
#include <iostream>
#include <map>

using namespace report;

namespace {

// Exit codes: 0 the report is written from every input, 1 an input could not be read or gave
// no result (the report of the others is still written), 2 wrong usage, 3 an output could not
// be written.
constexpr int ExitInputLeftOut = 1;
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
    error = WriteReportOutput(FileName, bytes);
    if (!error.empty()) {
        std::cerr << "meridian_report: " << error << "\n";
        return ExitOutput;
    }
    return 0;
}

bool EndsWith(const std::string& Name, const char* End) {
    const std::string end = End;
    return Name.size() > end.size() && Name.compare(Name.size() - end.size(), end.size(), end) == 0;
}

} // namespace

int main(int argc, char** argv) {
    // SIGPIPE and SIGXFSZ make a write fail (exit code 3); SIGINT, SIGTERM and SIGHUP remove the
    // temporary file of an output being written.
    InstallResultFileSignalHandlers();

    CLI::App app{"Tables and charts from Meridian's validation and benchmark files and the JSON "
                 "of meridian_cli (validate, benchmark, compare, rank) of one or many machines: "
                 "per machine every entry's Bench, rank and ratio, with the 95 % interval and "
                 "range of ranks where the input has them; entries that failed validation on a "
                 "machine marked Failed; a summary across machines per code target.\nExit "
                 "codes: 0 report written from every input, 1 an input could not be read or gave "
                 "no result (the report of the others is still written), 2 wrong usage, 3 an "
                 "output could not be written.",
                 "meridian_report"};
    app.set_version_flag("--version", std::string("meridian_report ") + MERIDIAN_VERSION_TEXT);
    std::vector<std::string> inputs;
    std::string format = "markdown";
    std::string out = StandardOutputName;
    std::string chart;
    bool detail = false;
    bool allBlocks = false;
    bool perRun = false;
    app.add_option("FILES", inputs,
                   "validation or benchmark files (CR LF or LF), or JSON of meridian_cli")
        ->required();
    const std::map<std::string, TReportFormat> formats = {
        {"markdown", rfMarkdown}, {"csv", rfCsv}, {"json", rfJson}, {"html", rfHtml}};
    app.add_option("--format", format, "markdown (default), csv, json or html")
        ->check(CLI::IsMember({"markdown", "csv", "json", "html"}));
    app.add_option("--out", out,
                   "write the tables to this file (a link is followed to its regular file, "
                   "whose mode is kept); - or no --out: standard output");
    app.add_flag("--detail", detail, "show Sub1, Sub2 and Sub3 beside Bench");
    app.add_flag("--all-blocks", allBlocks,
                 "every block of a result file as a run of its own (default: the last block)");
    app.add_flag("--per-run", perRun,
                 "a column group per run (file or block); by default the rankings and "
                 "comparisons of one CPU tag, program version and format are pooled into one");
    app.add_option("--chart", chart,
                   "also draw a chart into FILE.png or FILE.svg: one machine's stacked scores, "
                   "or every machine's Bench relative to its baseline with the intervals as "
                   "whiskers")
        ->check([](const std::string& Name) {
            return EndsWith(Name, ".png") || EndsWith(Name, ".svg")
                       ? std::string()
                       : std::string("the chart file ends in .png or .svg: " + Name);
        });
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        std::cout << app.help();
        return 0;
    } catch (const CLI::CallForVersion& e) {
        std::cout << e.what() << "\n";
        return 0;
    } catch (const CLI::ParseError& e) {
        std::cerr << "meridian_report: " << e.what() << "\nRun with --help for the options.\n";
        return ExitUsage;
    }
    // An output that is one of the inputs would destroy it: refused before anything is read.
    for (const std::string* output : {&out, &chart}) {
        const std::string clash = output->empty() ? "" : InputNamedAsOutput(*output, inputs);
        if (!clash.empty()) {
            std::cerr << "meridian_report: the output " << *output << " is the input " << clash
                      << "; refused\n";
            return ExitUsage;
        }
    }
    if (!chart.empty() && chart == out) {
        std::cerr << "meridian_report: --out and --chart name the same file " << out << "\n";
        return ExitUsage;
    }

    TReport report;
    report.Detail = detail;
    report.PerRun = perRun;
    std::vector<TMachineResults> runs;
    bool inputLeftOut = false;
    for (const std::string& input : inputs) {
        std::vector<TMachineResults> read =
            ReadReportInput(input, allBlocks, report.Warnings, inputLeftOut);
        for (TMachineResults& run : read)
            runs.push_back(std::move(run));
    }
    for (const TReadWarning& warning : report.Warnings)
        std::cerr << "meridian_report: warning: " << WarningText(warning) << "\n";
    if (runs.empty()) {
        std::cerr << "meridian_report: none of the inputs holds results\n";
        return ExitInputLeftOut;
    }
    const std::size_t readWarnings = report.Warnings.size();
    MakeReportTables(report, runs);
    for (std::size_t w = readWarnings; w < report.Warnings.size(); ++w)
        std::cerr << "meridian_report: warning: " << WarningText(report.Warnings[w]) << "\n";

    const std::string error = WriteReportOutput(out, FormatReport(report, formats.at(format)));
    if (!error.empty()) {
        std::cerr << "meridian_report: " << error << "\n";
        return ExitOutput;
    }
    if (!chart.empty()) {
        const int chartResult = RenderChartFile(report.Benchmark, chart);
        if (chartResult != 0)
            return chartResult;
    }
    return inputLeftOut ? ExitInputLeftOut : 0;
}
