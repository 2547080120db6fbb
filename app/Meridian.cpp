// The program entry of meridian and meridian_guarded.
#include "app/ExceptionDisplay.h"
#include "app/MainUnit.h"
#include "app/MemoryReportBox.h"
#include "app/MeridianApplication.h"
#include "app/OwnRoutineRuns.h"
#include "app/PlatformChoice.h"
#include "app/Switches.h"
#include "platform/ProgramFile.h"
#include "results/ResultFileSignals.h"

#include "bench/BenchmarkData.h"
#include "candidates/OwnRoutines.h"
#include "platform/JobCount.h"
#include "platform/RoutineSandbox.h"
#include "sysinfo/SystemInfoUnit.h"
#include "validation/MemoryManager.h"
#include "workers/WorkerStart.h"

#include <algorithm>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace {

void AtProgramEnd() {
    // Static destructors and atexit handlers may free heap blocks; no box can be answered then.
    RemoveMemoryReportBox();
    ReleaseBenchmarkData();
}

// Answers --help or --version; false when neither was asked for.
bool AnswerInformationRequest(const std::vector<std::string>& Arguments) {
    const std::string program = ProgramFileName().empty() ? "meridian" : ProgramFileName();
    switch (FindInformationRequest(Arguments)) {
    case irNone:
        return false;
    case irUsage:
        std::fputs(UsageText(program).c_str(), stdout);
        break;
    case irVersion: {
        TVersion version;
        std::fputs(VersionText(program, GetModuleVersionDFL(ProgramFilePath(), version, false),
                               SystemInfoCompiler(), SystemInfoCompilerSettings(),
                               MemoryManagerChecksBlocks())
                       .c_str(),
                   stdout);
        break;
    }
    }
    std::fflush(stdout);
    return true;
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> arguments(argv + 1, argv + argc);
    if (AnswerInformationRequest(arguments))
        return 0;

    const char* name = argc > 0 ? argv[0] : "meridian";
    // A worker of a "Validate All" run or for one own routine's measurement or probe: no
    // window, no platform.
    if (const std::optional<int> exitCode = RunAsWorkerIfAsked(arguments, WindowWorkerJobs(), name))
        return *exitCode;

    // Own routines (--candidate FILE.so[:SYMBOL]) join the list after the catalogue. This
    // process only registers them; their code is loaded and run in worker processes, each
    // started with the same arguments, so that its list is the window's.
    // --no-sandbox: their workers unconfined, for an author debugging the routine's own calls.
    const auto noSandbox = std::find(arguments.begin(), arguments.end(), NoSandboxSwitch);
    if (noSandbox != arguments.end()) {
        arguments.erase(noSandbox);
        SetRoutineSandbox(false);
        std::fprintf(stderr, "%s: own routines run unconfined (--no-sandbox)\n", name);
    }
    try {
        RegisterOwnRoutines(TakeCandidateArguments(arguments));
    } catch (const EOwnRoutineError& e) {
        std::fprintf(stderr, "%s: --candidate %s\n", name, e.what());
        return 2;
    }

    // A malformed MERIDIAN_JOBS is wrong usage: an unattended run refuses it before it starts,
    // the window shows it once it is up and then takes the CPUs of the affinity set.
    const std::string jobsProblem = JobsFromEnvironment().Problem;
    const TSwitches switches = ParseSwitches(arguments);
    if (!jobsProblem.empty() && (switches.Benchmark || switches.Validate)) {
        std::fprintf(stderr, "%s: %s\n", name, jobsProblem.c_str());
        return 2;
    }

    // A reader of standard output that has gone (meridian -V | head) must not end a run
    // half-way, a file that outgrows the size limit must fail like any other write, and a
    // temporary result file must not outlive a signal that ends the program.
    InstallResultFileSignalHandlers();

    std::vector<std::string> commandLine(argv, argv + argc);
    switch (ChoosePlatform(CurrentPlatformEnvironment(arguments), switches,
                           [&] { return QtPlatformStarts(commandLine); })) {
    case pcAsGiven:
        break;
    case pcOffscreen:
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        commandLine = WithoutPlatformArgument(commandLine);
        break;
    case pcNoDisplay:
        std::fprintf(stderr, "%s: %s\n", name, NoDisplayMessage);
        return 2;
    case pcDisplayFails:
        std::fprintf(stderr, "%s: %s\n", name, DisplayFailsMessage(arguments).c_str());
        return 2;
    }

    // Qt keeps the argument vector for the life of the application object.
    std::vector<char*> qtArguments;
    for (std::string& argument : commandLine)
        qtArguments.push_back(argument.data());
    int qtArgc = static_cast<int>(commandLine.size());
    qtArguments.push_back(nullptr);

    TMeridianApplication application(qtArgc, qtArguments.data());
    std::setlocale(LC_ALL, "");
    InstallMemoryReportBox();
    std::atexit(&AtProgramEnd);

    TMainForm MainForm(SystemEnvironmentTexts(), arguments);
    MainForm.show();
    if (!jobsProblem.empty())
        ShowExceptionMessage(jobsProblem);
    return application.exec();
}
