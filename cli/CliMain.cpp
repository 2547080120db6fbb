// meridian_cli: the catalogue, the validation suite, the contract check and the benchmark for
// scripts and routine authors, without a window.
#include "candidates/OwnRoutines.h"
#include "cli/CliCommand.h"
#include "cli/EntrySelection.h"
#include "cli/MachineContext.h"
#include "cli/OptionValues.h"
#include "cli/Progress.h"
#include "cli/ResultBlock.h"
#include "cli/RunOutput.h"
#include "platform/RoutineSandbox.h"
#include "results/ResultFileSignals.h"
#include "results/ResultTexts.h"
#include "workers/WorkerStart.h"

#include "MeridianVersion.h"
#include "sysinfo/SystemInfoUnit.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <optional>
#include <unistd.h>

using namespace cli;

namespace {

const char* ProgramName = "meridian_cli";

// An option's name and help text, kept in one place because both the option's registration and the
// program's footer show them.
struct TCommonOptionText {
    const char* Name;
    const char* Help;
};

const TCommonOptionText FilterHelp = {
    "--filter", "Only entries whose names contain a match of this regular expression (ECMAScript "
                "syntax, as Google Benchmark's --benchmark_filter; at most 1000 characters)"};
const TCommonOptionText CandidateHelp = {
    "--candidate",
    "An own routine FILE.so[:SYMBOL][=NAME] (SYMBOL defaults to StrCopy; "
    "repeatable), added after the 75 entries and called NAME, else by its symbol; its "
    "code is loaded and run only in worker processes, each entry's wait bounded "
    "to 300 seconds of wall-clock time (MERIDIAN_WALL_LIMIT: other seconds)"};
const TCommonOptionText FormatHelp = {
    "--format", "text (the result files' own lines), json (with a context block; for benchmark "
                "Google Benchmark's format) or csv (RFC 4180: a header line and one line per "
                "result, CR LF)"};
const TCommonOptionText OutHelp = {
    "--out", "Write the output to FILE instead of standard output (- is standard output); FILE "
             "is replaced at the end through a temporary file beside it, set up before the "
             "first entry runs, and an interrupted run leaves in it what was complete; not a "
             "result file of this machine or a --candidate"};
const TCommonOptionText ResultFilesHelp = {
    "--result-files", "Also append the block to this machine's validation or benchmark file in "
                      "the working directory, as meridian -V and -B do (checked before the "
                      "first entry runs; an interrupted run appends nothing)"};
const TCommonOptionText NoSandboxHelp = {
    "--no-sandbox",
    "Run the own routines' workers without their sandbox (namespaces and system-call filter), "
    "for an author debugging the routine's own calls; every output then says \"unconfined\""};
const TCommonOptionText ProgressHelp = {"--progress",
                                        "Progress on standard error also when it is no terminal"};

void AddCommonOptions(CLI::App& Sub, TCommonOptions& Options, bool ResultFiles) {
    Sub.add_option(FilterHelp.Name, Options.Filter, FilterHelp.Help)->option_text("REGEX");
    Sub.add_option(CandidateHelp.Name, Options.Candidates, CandidateHelp.Help)
        ->option_text("FILE.so[:SYMBOL][=NAME]")
        ->expected(1)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    Sub.add_option(FormatHelp.Name, Options.Format, FormatHelp.Help)
        ->option_text("text|json|csv")
        ->check(OneOf("text|json|csv"));
    Sub.add_option(OutHelp.Name, Options.Out, OutHelp.Help)->option_text("FILE");
    if (ResultFiles)
        Sub.add_flag(ResultFilesHelp.Name, Options.ResultFiles, ResultFilesHelp.Help);
    Sub.add_flag(NoSandboxHelp.Name, Options.NoSandbox, NoSandboxHelp.Help);
    Sub.add_flag(ProgressHelp.Name, Options.Progress, ProgressHelp.Help);
}

std::string CommonOptionsFooter() {
    std::string text = "\nOptions of every subcommand (after its name):\n";
    for (const TCommonOptionText* o : {&FilterHelp, &CandidateHelp, &FormatHelp, &OutHelp,
                                       &ResultFilesHelp, &NoSandboxHelp, &ProgressHelp}) {
        text += "  ";
        text += o->Name;
        text += std::string(o->Name == ResultFilesHelp.Name ? 2 : 16 - std::strlen(o->Name), ' ');
        text += o->Help;
        text += o->Name == ResultFilesHelp.Name ? " (validate, benchmark)\n" : "\n";
    }
    text += "\nText and CSV lines are written as each entry finishes (list, validate, contract, "
            "benchmark); JSON, and compare's output, at the end. On SIGINT, SIGTERM or SIGHUP "
            "the finished lines stay, JSON gets the finished entries and \"interrupted\": true, "
            "compare writes nothing, and the program ends by that signal.\n"
            "\nExit codes: 0 every entry passed, 1 an entry failed (validation, contract or "
            "measurement), 2 wrong usage (also an own routine that cannot be loaded), 3 the "
            "run could not complete (also when an entry was not judged because its worker was "
            "ended from outside twice; run it again).\n"
            "meridian_cli help SUBCOMMAND shows a subcommand's options.\n";
    return text;
}

std::string VersionText() {
    return std::string(ProgramName) + " " + MERIDIAN_VERSION_TEXT + " (" +
           SystemInfoCompilerSettings() + ")";
}

// The context of every JSON document: the machine's, and which command wrote it in which shape.
benchjson::TJsonContext CommandContext(const TSubcommand& Command) {
    benchjson::TJsonContext context = MachineContext();
    context.MeridianCommand = Command.Name;
    context.FormatVersion = JsonFormatVersion;
    return context;
}

// The lines a result file gets from the run.
const TTextLines& ResultFileLines(const TCliReport& Report) {
    return Report.ResultFileLines.empty() ? Report.TextLines : Report.ResultFileLines;
}

int Execute(const TSubcommand& Command, const TCommonOptions& Options) {
    // Wrong usage first, then the output, then the work.
    const TReportFormat format = ParseReportFormat(Options.Format);
    CheckFilterLength(Options.Filter);
    CheckOutputFile(
        Options.Out,
        {MachineResultFileName(ValidationFilePattern), MachineResultFileName(BenchmarkFilePattern)},
        "this machine's result file");
    std::vector<std::string> candidateFiles;
    for (const std::string& candidate : Options.Candidates)
        candidateFiles.push_back(CandidateFileOf(candidate));
    CheckOutputFile(Options.Out, candidateFiles, "the shared object of --candidate");
    // Before the first worker starts: the probes of the own routines run in workers too.
    SetRoutineSandbox(!Options.NoSandbox);
    LoadCandidates(Options.Candidates);
    if (Command.Check != nullptr)
        Command.Check(Options);
    TProgress progress(Options.Progress || isatty(STDERR_FILENO), isatty(STDERR_FILENO));
    TRun run{Options, SelectEntries(Options.Filter), progress, {}, [] {}, {}};
    run.Report.Unconfined = Options.NoSandbox;

    TRunOutput output(Options.Out, Command.Streams, Command.Name);
    std::string resultFile;
    if (Options.ResultFiles && Command.ResultFilePattern != nullptr) {
        resultFile = MachineResultFileName(*Command.ResultFilePattern);
        CheckResultFileWritable(resultFile);
    }
    TCliReportStream stream(format,
                            format == rfJson ? CommandContext(Command) : benchjson::TJsonContext());
    if (Command.Streams) {
        run.EntryDone = [&] {
            // A result line never runs on from the progress line on a terminal.
            progress.Finish();
            output.Stream(stream.NewBytes(run.Report));
            output.SetInterruptedEnding(stream.InterruptedEnding(run.Report));
        };
        run.EntryDone(); // an interruption before the first entry leaves an empty document
    }

    progress.Start(static_cast<int>(run.Entries.size()));
    const std::time_t started = std::time(nullptr);
    const bool allPassed = Command.Execute(run);
    progress.Finish();

    if (Command.Streams)
        output.Commit(stream.FinalBytes(run.Report));
    else
        output.Commit(ReportBytes(
            FormatReport(run.Report, format, [&] { return CommandContext(Command); }), format));
    if (!run.Incomplete.empty()) {
        std::fprintf(stderr, "%s: %s; run it again%s\n", ProgramName, run.Incomplete.c_str(),
                     resultFile.empty() ? "" : " (no block was appended to the result file)");
        return ecIncomplete;
    }
    if (!resultFile.empty())
        AppendResultBlock(resultFile, Command.RunKind, ResultFileLines(run.Report), started);
    return allPassed ? ecPassed : ecEntryFailed;
}

// CLI11's message of a parse error, in this program's words where they differ.
std::string UsageMessage(const CLI::ParseError& Error) {
    const std::string kind = Error.get_name();
    std::string text = Error.what();
    // CLI11 uses RequiredError for a missing option as well, so the text is searched to tell a
    // missing subcommand apart.
    if (kind == "RequiredError" && text.find("subcommand") != std::string::npos)
        return "a subcommand must follow (meridian_cli --help lists them)";
    if (kind == "ArgumentMismatch") {
        // "--jobs: 1 required UINT missing": the parser's type names mean nothing to the user.
        const std::size_t colon = text.find(':');
        // Keeps the part before the colon, here "--jobs", and gives "--jobs: a value must follow";
        // a message without a colon is used whole.
        const std::string option = colon == std::string::npos ? text : text.substr(0, colon);
        return option + ": a value must follow (meridian_cli help SUBCOMMAND lists the options)";
    }
    return text;
}

// What was left over after parsing: an unknown option or a word that no option takes.
std::string LeftOverMessage(const CLI::App& Sub, const std::vector<std::string>& Left) {
    // Left must not be empty; main calls this only when words remain. The first one alone is
    // reported.
    const std::string& first = Left.front();
    // The top-level program has no parent and leaves this empty, which makes the hint general. For
    // an unknown --foo after list the message reads "--foo: no such option of list (meridian_cli
    // help list lists the options)".
    const std::string where = Sub.get_parent() != nullptr ? Sub.get_name() : std::string();
    const std::string help = " (" + std::string(ProgramName) + " help " +
                             (where.empty() ? std::string("SUBCOMMAND") : where) +
                             " lists the options)";
    if (!first.empty() && first[0] == '-')
        return first + ": no such option" + (where.empty() ? "" : " of " + where) + help;
    return "\"" + first + "\": an argument no option takes; an option takes one value" + help;
}

} // namespace

int main(int argc, char** argv) {
    // The one signal chain: a termination signal completes the output with what is finished
    // (RunOutput.h), removes temporary files and ends the program by that signal; a closed pipe
    // makes the write fail, and the program then ends quietly as by SIGPIPE; a file size limit
    // makes the write fail with a message (exit code 3).
    InstallResultFileSignalHandlers();
    std::setlocale(LC_ALL, "");

    // A worker of a validate run, or for one own routine's contract check or benchmark.
    if (const std::optional<int> exitCode =
            RunAsWorkerIfAsked(std::vector<std::string>(argv + std::min(argc, 1), argv + argc),
                               CliWorkerJobs(), ProgramName))
        return *exitCode;

    CLI::App app{"Validates, checks and benchmarks the 75 StrCopy entries and own routines loaded "
                 "from shared objects.",
                 ProgramName};
    app.set_version_flag("--version", VersionText());
    app.footer(CommonOptionsFooter());
    app.require_subcommand(1);

    TCommonOptions options;
    std::vector<std::pair<CLI::App*, const TSubcommand*>> subcommands;
    for (const TSubcommand& command : Subcommands()) {
        CLI::App* sub = app.add_subcommand(command.Name, command.Description);
        sub->allow_extras();
        AddCommonOptions(*sub, options, command.ResultFilePattern != nullptr);
        if (command.AddOptions != nullptr)
            command.AddOptions(*sub);
        subcommands.emplace_back(sub, &command);
    }
    std::string topic;
    CLI::App* help = app.add_subcommand("help", "Shows the options of SUBCOMMAND");
    help->add_option("SUBCOMMAND", topic, "A subcommand; without one, the program's help");

    // A first word that names no subcommand would only be reported as a missing subcommand.
    const auto named = [&](const std::string& Word) {
        for (const CLI::App* sub : app.get_subcommands([](const CLI::App*) { return true; }))
            if (sub->get_name() == Word)
                return true;
        return false;
    };
    if (argc > 1 && argv[1][0] != '-' && !named(argv[1])) {
        std::fprintf(stderr, "%s: %s: no such subcommand (%s --help lists them)\n", ProgramName,
                     argv[1], ProgramName);
        return ecUsage;
    }
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        if (e.get_exit_code() == 0)
            return app.exit(e) == 0 ? ecPassed : ecUsage; // --help, --version
        std::fprintf(stderr, "%s: %s\n", ProgramName, UsageMessage(e).c_str());
        return ecUsage;
    }
    for (const auto& [sub, command] : subcommands)
        if (sub->parsed() && !sub->remaining().empty()) {
            std::fprintf(stderr, "%s: %s\n", ProgramName,
                         LeftOverMessage(*sub, sub->remaining()).c_str());
            return ecUsage;
        }

    try {
        if (help->parsed()) {
            if (topic.empty()) {
                std::fputs(app.get_formatter()
                               ->make_help(&app, ProgramName, CLI::AppFormatMode::Normal)
                               .c_str(),
                           stdout);
                return ecPassed;
            }
            for (const auto& [sub, command] : subcommands)
                if (topic == command->Name) {
                    std::fputs(sub->help(ProgramName).c_str(), stdout);
                    return ecPassed;
                }
            throw EUsageError("help " + topic + ": no such subcommand");
        }
        for (const auto& [sub, command] : subcommands)
            if (sub->parsed())
                return Execute(*command, options);
    } catch (const EUsageError& e) {
        std::fprintf(stderr, "%s: %s\n", ProgramName, e.what());
        return ecUsage;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s\n", ProgramName, e.what());
        return ecIncomplete;
    }
    return ecUsage;
}
