// meridian_report: tables and charts from the result files and JSON of one or many machines.
#include "report/RegressionGate.h"
#include "report/ReportChart.h"
#include "report/ReportFormats.h"
#include "report/ReportOutput.h"
#include "results/ResultFileSignals.h"
#include "tables/ReportInput.h"

#include "MeridianVersion.h"

#include <CLI/CLI.hpp>

#include <QApplication>

#include <cstdio>
#include <iostream>
#include <map>
#include <memory>

using namespace report;

namespace {

// Exit codes: 0 the report is written from every input, 1 an input could not be read or gave
// no result (the report of the others is still written), 2 wrong usage, 3 an output could not
// be written. With --against: 0 no entry slower, 1 an entry slower, 2 also two runs that cannot
// be compared (a CI script must not take an unreadable run for a slower one).
constexpr int ExitInputLeftOut = 1;
// Shares the value 1 with ExitInputLeftOut. The two cannot be confused within one call, because
// main returns RunGate's result before it reaches the code that uses the other.
constexpr int ExitSlower = 1;
constexpr int ExitUsage = 2;
constexpr int ExitOutput = 3;

// Standard error carries the report's own warnings. Qt's notes about the session (no
// XDG_RUNTIME_DIR, fonts) do not concern the chart, whose success is checked on its own; only
// Qt's critical and fatal messages are passed on.
void QtMessages(QtMsgType Type, const QMessageLogContext&, const QString& Message) {
    if (Type == QtCriticalMsg || Type == QtFatalMsg)
        std::cerr << "meridian_report: Qt: " << Message.toLocal8Bit().constData() << "\n";
}

// Qt draws the charts offscreen: the report never needs a display.
std::unique_ptr<QApplication> ChartApplication() {
    // Installed before the application object is built, so that messages from its construction
    // already pass through the filter.
    qInstallMessageHandler(QtMessages);
    // QApplication keeps a reference to argc and uses argv for as long as it lives, so both are
    // static and outlast the returned object. The arrays are writable because argv is a char**.
    // The closing nullptr is not counted in argc, which stays 3.
    static int argc = 3;
    static char program[] = "meridian_report", option[] = "-platform", platform[] = "offscreen";
    static char* argv[] = {program, option, platform, nullptr};
    return std::make_unique<QApplication>(argc, argv);
}

// Draws the chart in memory first and writes it only when bytes came back, so a failed drawing
// leaves the target file alone. Empty bytes are the sign of failure, with the reason in error. The
// QApplication from ChartApplication must exist by then; main creates it first.
int RenderChartFile(const TBenchmarkTable& Table, const std::string& FileName, TChartOrder Order) {
    std::string error;
    const std::string bytes = RenderReportChart(Table, FileName, Order, error);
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

// The name must be longer than the ending, so a bare ".png" is turned down: 4 is not greater than
// 4. For "a.png" the comparison starts at 5 - 4 = 1 and matches. The length test also comes first
// because the unsigned subtraction would wrap around for a shorter name. Case matters: "a.PNG"
// does not match.
bool EndsWith(const std::string& Name, const char* End) {
    const std::string end = End;
    return Name.size() > end.size() && Name.compare(Name.size() - end.size(), end.size(), end) == 0;
}

// The regression gate: OLD against NEW, both rank or compare JSON of one machine.
int RunGate(const std::string& OldName, const std::string& NewName, double Tolerance,
            const std::string& Out) {
    // Both reads append to one list, OLD first, and the warnings are printed before any refusal so
    // that the user sees what may have led to it.
    std::vector<TReadWarning> warnings;
    bool failed = false;
    const std::vector<TMachineResults> old = ReadReportInput(OldName, false, warnings, failed);
    const std::vector<TMachineResults> now = ReadReportInput(NewName, false, warnings, failed);
    for (const TReadWarning& warning : warnings)
        std::cerr << "meridian_report: warning: " << WarningText(warning) << "\n";
    // This has to come before the comparison: front() is undefined on an empty vector, so
    // CompareRankings may be reached only when both sides hold a run.
    const std::string refusal = GateRefusal(old, now, OldName, NewName);
    if (!refusal.empty()) {
        std::cerr << "meridian_report: --against: " << refusal << "\n";
        return ExitUsage;
    }
    const TGateResult result = CompareRankings(old.front(), now.front(), Tolerance);
    // The lines are written before the outcome is judged. An output that cannot be written
    // therefore ends with code 3 even when an entry is slower.
    const std::string error = WriteReportOutput(Out, GateText(result, OldName, NewName, Tolerance));
    if (!error.empty()) {
        std::cerr << "meridian_report: " << error << "\n";
        return ExitOutput;
    }
    if (!result.AnySlower())
        return 0;
    std::cerr << "meridian_report: slower than in " << OldName << ": " << SlowerEntriesText(result)
              << "\n";
    return ExitSlower;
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
                 "machine marked Failed; a summary across machines per code target. With "
                 "--against OLD.json NEW.json: the regression gate of two rankings of one "
                 "machine.\nExit codes: 0 report written from every input (--against: no entry "
                 "slower), 1 an input could not be read or gave no result, the report of the "
                 "others still written (--against: an entry slower, named), 2 wrong usage "
                 "(--against: also two runs that cannot be compared), 3 an output could not be "
                 "written.",
                 "meridian_report"};
    app.set_version_flag("--version", std::string("meridian_report ") + MERIDIAN_VERSION_TEXT);
    // CLI11 binds the options to these variables by reference and fills them during parse. The
    // values given here are the defaults that remain when an option is absent.
    std::vector<std::string> inputs;
    std::string format = "markdown";
    std::string out = StandardOutputName;
    std::string chart;
    std::string order = "ratio";
    bool detail = false;
    bool allBlocks = false;
    bool perRun = false;
    app.add_option("FILES", inputs,
                   "validation or benchmark files (CR LF or LF), or JSON of meridian_cli")
        ->required();
    // The keys must stay the same as the names in the IsMember check and include the default. The
    // lookup with at() after parsing throws for a name that is missing here.
    const std::map<std::string, TReportFormat> formats = {
        {"markdown", rfMarkdown}, {"csv", rfCsv}, {"json", rfJson}, {"html", rfHtml}};
    app.add_option("--format", format, "markdown (default), csv, json or html")
        ->check(CLI::IsMember({"markdown", "csv", "json", "html"}));
    app.add_option("--out", out,
                   "write the tables to this file (a link is followed to its regular file, "
                   "whose mode is kept); - or no --out: standard output");
    // The same holds for these keys, the check of --order and its default.
    const std::map<std::string, TChartOrder> orders = {{"ratio", coRatio},
                                                       {"catalogue", coCatalogue}};
    app.add_option("--order", order,
                   "the order of the chart's bars: ratio (default; fastest first, by the "
                   "geometric mean over the machines, failed entries last) or catalogue (the "
                   "catalogue's order, own routines after it)")
        ->check(CLI::IsMember({"ratio", "catalogue"}));
    app.add_flag("--detail", detail, "show Sub1, Sub2 and Sub3 beside Bench");
    app.add_flag("--all-blocks", allBlocks,
                 "every block of a result file as a run of its own (default: the last block)");
    app.add_flag("--per-run", perRun,
                 "a column group per run (file or block); by default the rankings and "
                 "comparisons of one CPU tag, program version and format are pooled into one");
    app.add_option("--chart", chart,
                   "also draw a chart into FILE.png or FILE.svg: one machine's stacked scores, "
                   "or every machine's Bench relative to its baseline with the intervals as "
                   "whiskers; an HTML report (--format html) then carries the chart too, as an "
                   "SVG element")
        ->check([](const std::string& Name) {
            // CLI11 takes an empty string from a check as acceptance and any other text as the
            // error message. A wrong ending thus surfaces as a ParseError and exits with code 2
            // before any input is read.
            return EndsWith(Name, ".png") || EndsWith(Name, ".svg")
                       ? std::string()
                       : std::string("the chart file ends in .png or .svg: " + Name);
        });
    std::string against;
    double tolerance = DefaultGateTolerance;
    // The option pointers are kept for their count(), which tells an option that was given from
    // one left at its default. The value alone could not show that: --tolerance 5 equals the
    // default.
    CLI::Option* againstOption =
        app.add_option(
               "--against", against,
               "the regression gate: compare FILES (one rank or compare JSON, NEW) with this "
               "earlier run of the same machine and baseline, entry by entry; an entry is "
               "slower when NEW's Bench interval lies wholly above OLD's (NEW ratio_low > OLD "
               "ratio_high) and NEW's ratio exceeds OLD's by more than --tolerance (NEW ratio / "
               "OLD ratio - 1 > PERCENT / 100); writes one line per entry (slower, faster, "
               "within or not compared) and exits 1 naming every slower entry, else 0; entries "
               "in one run only or Failed in either are listed, not compared")
            ->option_text("OLD.json");
    CLI::Option* toleranceOption =
        app.add_option("--tolerance", tolerance,
                       "with --against: the change in percent an entry's ratio may show beyond "
                       "both intervals before it counts as slower (0 to 1000, default 5)")
            ->option_text("PERCENT")
            ->check(CLI::Range(0.0, 1000.0));
    // CLI11 reports --help and --version as exceptions too, and both types derive from ParseError.
    // Their handlers must stay ahead of the general one, or asking for help would end as wrong
    // usage with code 2.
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
    // The gate writes its own lines: the report's shapes and the chart do not apply to it.
    if (againstOption->count() == 0 && toleranceOption->count() > 0) {
        std::cerr << "meridian_report: --tolerance is for --against\nRun with --help for the "
                     "options.\n";
        return ExitUsage;
    }
    // The test is whether the option was given, not its value, so --format markdown is refused as
    // well although it is the default. --out is not in the list because the gate writes its lines
    // there.
    for (const char* option : {"--format", "--detail", "--all-blocks", "--chart", "--per-run"})
        if (againstOption->count() > 0 && app.count(option) > 0) {
            std::cerr << "meridian_report: --against takes no " << option
                      << "\nRun with --help for the options.\n";
            return ExitUsage;
        }
    // The code below takes an empty name to mean that no gate was asked for. Without this check,
    // --against with an empty argument would quietly produce an ordinary report.
    if (againstOption->count() > 0 && against.empty()) {
        std::cerr << "meridian_report: --against: the OLD file's name is empty\n";
        return ExitUsage;
    }
    // Must run before OLD is added to inputs, as it counts the files named by the user.
    if (!against.empty() && inputs.size() != 1) {
        std::cerr << "meridian_report: --against OLD.json takes one NEW file, not " << inputs.size()
                  << "\nRun with --help for the options.\n";
        return ExitUsage;
    }
    // OLD joins the list so that the following check protects it from being overwritten too. It
    // goes to the back, which leaves NEW as inputs.front() for the call of RunGate.
    if (!against.empty())
        inputs.push_back(against);
    // An output that is one of the inputs would destroy it: refused before anything is read.
    for (const std::string* output : {&out, &chart}) {
        // chart is empty when no chart was asked for and then has nothing to clash with.
        const std::string clash = output->empty() ? "" : InputNamedAsOutput(*output, inputs);
        if (!clash.empty()) {
            std::cerr << "meridian_report: the output " << *output << " is the input " << clash
                      << "; refused\n";
            return ExitUsage;
        }
    }
    // The chart is written after the tables, so with one name for both it would replace them.
    if (!chart.empty() && chart == out) {
        std::cerr << "meridian_report: --out and --chart name the same file " << out << "\n";
        return ExitUsage;
    }

    if (!against.empty())
        return RunGate(against, inputs.front(), tolerance, out);

    TReport report;
    report.Detail = detail;
    report.PerRun = perRun;
    std::vector<TMachineResults> runs;
    bool inputLeftOut = false;
    // An input that cannot be read does not stop the loop. inputLeftOut carries the fact to the
    // last line of main, where it decides between codes 0 and 1.
    for (const std::string& input : inputs) {
        std::vector<TMachineResults> read =
            ReadReportInput(input, allBlocks, report.Warnings, inputLeftOut);
        for (TMachineResults& run : read)
            runs.push_back(std::move(run));
    }
    // Printed before the check for empty runs, so that the reasons appear ahead of the message
    // that nothing was found.
    for (const TReadWarning& warning : report.Warnings)
        std::cerr << "meridian_report: warning: " << WarningText(warning) << "\n";
    // Leaves before either output is opened, so files from an earlier call stay as they were.
    if (runs.empty()) {
        std::cerr << "meridian_report: none of the inputs holds results\n";
        return ExitInputLeftOut;
    }
    // MakeReportTables may add warnings to the same list. The count marks where they begin, so
    // earlier ones are not printed twice: with 2 from reading and 1 added, the loop starts at
    // index 2 and prints one. The report itself still receives the full list.
    const std::size_t readWarnings = report.Warnings.size();
    MakeReportTables(report, runs);
    for (std::size_t w = readWarnings; w < report.Warnings.size(); ++w)
        std::cerr << "meridian_report: warning: " << WarningText(report.Warnings[w]) << "\n";

    // Declared at this level because the application must live through both drawings, the inline
    // one and the chart file. It stays null without --chart, and no Qt application is started.
    std::unique_ptr<QApplication> charts;
    if (!chart.empty()) {
        charts = ChartApplication();
        // The HTML page carries the chart itself, as an SVG element. A chart that cannot be
        // drawn fails below, when its file is drawn, after the tables are written.
        if (format == "html") {
            std::string error;
            // The name asks for SVG whatever the ending of --chart, so a page made with --chart
            // x.png still gets an SVG element. The file itself is drawn separately below.
            report.ChartSvg = InlineSvgElement(
                RenderReportChart(report.Benchmark, "chart.svg", orders.at(order), error));
        }
    }

    // Needs ChartSvg to be set already, as the HTML page is built here. Failure returns at once,
    // and the chart file is then not written.
    const std::string error = WriteReportOutput(out, FormatReport(report, formats.at(format)));
    if (!error.empty()) {
        std::cerr << "meridian_report: " << error << "\n";
        return ExitOutput;
    }
    // A chart failure returns code 3 with the tables already in place. It takes precedence over an
    // input that was left out, which would give 1.
    if (!chart.empty()) {
        const int chartResult = RenderChartFile(report.Benchmark, chart, orders.at(order));
        if (chartResult != 0)
            return chartResult;
    }
    return inputLeftOut ? ExitInputLeftOut : 0;
}
