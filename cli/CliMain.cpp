// meridian_cli: the catalogue, the validation suite, the contract check and the benchmark for
// scripts and routine authors, without a window.
#include "CliCommand.h"
#include "EntrySelection.h"
#include "MachineContext.h"
#include "OwnRoutines.h"
#include "ParallelValidation.h"
#include "Progress.h"
#include "ResultBlock.h"

#include "MeridianVersion.h"
#include "SystemInfoUnit.h"

#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace {

const char* ProgramName = "meridian_cli";

struct TCommonOptionText {
    const char* Name;
    const char* Help;
};

const TCommonOptionText FilterHelp = {
    "--filter", "Only entries whose names contain a match of this regular expression (ECMAScript "
                "syntax, as Google Benchmark's --benchmark_filter)"};
const TCommonOptionText CandidateHelp = {
    "--candidate", "An own routine FILE.so[:SYMBOL] (SYMBOL defaults to StrCopy; repeatable), "
                   "added after the 75 entries and named by its symbol"};
const TCommonOptionText FormatHelp = {
    "--format", "text (the result files' own lines), json (with a context block; for benchmark "
                "Google Benchmark's format) or csv (a header line and one line per result)"};
const TCommonOptionText OutHelp = {
    "--out", "Write the output to FILE (replaced whole, through a temporary file beside it) "
             "instead of standard output"};
const TCommonOptionText ResultFilesHelp = {
    "--result-files", "Also append the block to this machine's validation or benchmark file in "
                      "the working directory, as meridian -V and -B do"};
const TCommonOptionText ProgressHelp = {"--progress",
                                        "Progress on standard error also when it is no terminal"};

void AddCommonOptions(CLI::App& Sub, TCommonOptions& Options, bool ResultFiles) {
    Sub.add_option(FilterHelp.Name, Options.Filter, FilterHelp.Help)->type_name("REGEX");
    Sub.add_option(CandidateHelp.Name, Options.Candidates, CandidateHelp.Help)
        ->type_name("FILE.so[:SYMBOL]")
        ->expected(1)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    Sub.add_option(FormatHelp.Name, Options.Format, FormatHelp.Help)
        ->check(CLI::IsMember({"text", "json", "csv"}));
    Sub.add_option(OutHelp.Name, Options.Out, OutHelp.Help)->type_name("FILE");
    if (ResultFiles)
        Sub.add_flag(ResultFilesHelp.Name, Options.ResultFiles, ResultFilesHelp.Help);
    Sub.add_flag(ProgressHelp.Name, Options.Progress, ProgressHelp.Help);
}

std::string CommonOptionsFooter() {
    std::string text = "\nOptions of every subcommand (after its name):\n";
    for (const TCommonOptionText* o :
         {&FilterHelp, &CandidateHelp, &FormatHelp, &OutHelp, &ResultFilesHelp, &ProgressHelp}) {
        text += "  ";
        text += o->Name;
        text += std::string(o->Name == ResultFilesHelp.Name ? 2 : 16 - std::strlen(o->Name), ' ');
        text += o->Help;
        text += o->Name == ResultFilesHelp.Name ? " (validate, benchmark)\n" : "\n";
    }
    text += "\nExit codes: 0 every entry passed, 1 an entry failed (validation, contract or "
            "measurement), 2 wrong usage, 3 the run could not complete.\n"
            "meridian_cli help SUBCOMMAND shows a subcommand's options.\n";
    return text;
}

std::string VersionText() {
    return std::string(ProgramName) + " " + MERIDIAN_VERSION_TEXT + " (" +
           SystemInfoCompilerSettings() + ")";
}

void WriteToStandardOutput(const TTextLines& Lines) {
    for (const std::string& line : Lines)
        if (std::fputs(line.c_str(), stdout) == EOF || std::fputc('\n', stdout) == EOF)
            break;
    if (std::fflush(stdout) != 0 || std::ferror(stdout))
        throw EFileError(std::string("standard output: ") + std::strerror(errno));
}

int Execute(const TSubcommand& Command, const TCommonOptions& Options) {
    const TReportFormat format = ParseReportFormat(Options.Format);
    LoadCandidates(Options.Candidates);
    TProgress progress(Options.Progress || isatty(STDERR_FILENO), isatty(STDERR_FILENO));
    TRun run{Options, SelectEntries(Options.Filter), progress, {}};
    progress.Start(static_cast<int>(run.Entries.size()));
    const std::time_t started = std::time(nullptr);
    const bool allPassed = Command.Execute(run);
    progress.Finish();

    const TTextLines lines = FormatReport(run.Report, format, MachineContext);
    if (Options.Out.empty())
        WriteToStandardOutput(lines);
    else
        SaveLinesToFile(Options.Out, lines);
    if (Options.ResultFiles && Command.ResultFilePattern != nullptr)
        AppendResultBlock(MachineResultFileName(*Command.ResultFilePattern), Command.RunKind,
                          run.Report.TextLines, started);
    return allPassed ? ecPassed : ecEntryFailed;
}

} // namespace

int main(int argc, char** argv) {
    // A closed pipe or a file size limit makes the write fail with a message (exit code 3)
    // rather than end the program without one.
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
    std::setlocale(LC_ALL, "");

    // A validation worker of a validate run (ParallelValidation.h): the same own routines as
    // the run that started it, then entry indices on standard input.
    if (argc > 1 && std::string(argv[1]) == ValidationWorkerSwitch) {
        std::vector<std::string> arguments(argv + 2, argv + argc);
        try {
            for (const std::string& candidate : TakeCandidateArguments(arguments))
                LoadOwnRoutine(candidate);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s: --candidate %s\n", ProgramName, e.what());
            return ecUsage;
        }
        return RunValidationWorker(&ValidateCatalogueEntry);
    }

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
        return app.exit(e) == 0 ? ecPassed : ecUsage;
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
                    std::fputs(sub->help().c_str(), stdout);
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
