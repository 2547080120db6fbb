// The program entry of meridian and meridian_guarded.
#include "MainUnit.h"
#include "MemoryReportBox.h"
#include "MeridianApplication.h"
#include "PlatformChoice.h"
#include "Switches.h"

#include "BenchmarkData.h"
#include "OwnRoutines.h"
#include "ParallelValidation.h"

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

void AtProgramEnd() {
    // Static destructors and atexit handlers may free heap blocks; no box can be answered then.
    RemoveMemoryReportBox();
    ReleaseBenchmarkData();
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> arguments(argv + 1, argv + argc);
    // Own routines (--candidate FILE.so[:SYMBOL]) join the list after the catalogue. A
    // validation worker is started with the same arguments, so its list is the window's.
    try {
        for (const std::string& candidate : TakeCandidateArguments(arguments))
            LoadOwnRoutine(candidate);
    } catch (const EOwnRoutineError& e) {
        std::fprintf(stderr, "%s: --candidate %s\n", argc > 0 ? argv[0] : "meridian", e.what());
        return 2;
    }
    // A validation worker of a "Validate All" run: no window, no platform, only the suite.
    if (!arguments.empty() && arguments[0] == ValidationWorkerSwitch)
        return RunValidationWorker(&ValidateCatalogueEntry);

    switch (ChoosePlatform(CurrentPlatformEnvironment(), ParseSwitches(arguments))) {
    case pcAsGiven:
        break;
    case pcOffscreen:
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        break;
    case pcNoDisplay:
        std::fprintf(stderr, "%s: %s\n", argc > 0 ? argv[0] : "meridian", NoDisplayMessage);
        return 2;
    }

    TMeridianApplication application(argc, argv);
    std::setlocale(LC_ALL, "");
    InstallMemoryReportBox();
    std::atexit(&AtProgramEnd);

    TMainForm MainForm(SystemEnvironmentTexts(), arguments);
    MainForm.show();
    return application.exec();
}
