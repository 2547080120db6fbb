// WM_POSTPROCESSING: the unattended run asked for on the command line.
#include "app/MainUnit.h"

#include "app/ExceptionDisplay.h"
#include "app/Switches.h"

#include <QCoreApplication>

#include <cstdio>
#include <string>

namespace {

// Report lines go to standard output only while the unattended run is under way.
class TEchoDuringRun {
public:
    explicit TEchoDuringRun(TPaneView* View) : FView(View) { FView->SetEchoToStandardOutput(true); }
    ~TEchoDuringRun() { FView->SetEchoToStandardOutput(false); }
    TEchoDuringRun(const TEchoDuringRun&) = delete;
    TEchoDuringRun& operator=(const TEchoDuringRun&) = delete;

private:
    TPaneView* FView;
};

std::string BenchmarkSummary(const TRunTally& Run) {
    return std::to_string(Run.Entries) + " entries benchmarked, " + std::to_string(Run.Failed) +
           " failed";
}

} // namespace

std::string ValidationSummary(const TRunTally& Run) {
    const int passed = Run.Entries - Run.Failed - Run.NotJudged;
    std::string text = std::to_string(Run.Entries) + " entries: " + std::to_string(passed) +
                       " Passed, " + std::to_string(Run.Failed) + " Failed";
    if (Run.NotJudged > 0)
        text += ", " + std::to_string(Run.NotJudged) + " not judged (run incomplete)";
    return text;
}

void TMainForm::WMPOSTPROCESSING() {
    const TSwitches switches = ParseSwitches(FArguments);
    const bool runs = switches.Benchmark || switches.Validate;
    // Before a run, cleaning takes effect with the run's block (AppendResultBlock): a run that
    // ends without it leaves both files as they were.
    if (switches.Clean && runs)
        FFreshResultFiles = true;
    else if (switches.Clean) {
        DeleteFileQuietly(FValidationFileName);
        DeleteFileQuietly(FBenchmarkFileName);
    }
    if (!runs)
        return;
    show();
    setEnabled(false);
    // This message was posted before the window was shown, so the layouts that showing it
    // requested wait behind it in the queue; without them the candidate list would have no
    // scroll bar until the run ends.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    setEnabled(true);
    try {
        TEchoDuringRun echo(ReportRichEdit);
        // Pressed from code: the handler runs to its end here.
        if (switches.Benchmark)
            BenchmarkAllButtonClick();
        else
            ValidateAllButtonClick();
    } catch (const ERunIncomplete& e) {
        // The entries it could not judge are named in the pane and on standard output; the
        // script that started the run learns from the summary and the exit code that no block
        // was written, also when someone sees the window (nobody has to answer a message).
        std::fprintf(stdout, "%s\n", ValidationSummary(FLastRun).c_str());
        std::fflush(stdout);
        std::fprintf(stderr, "meridian: %s.\n", e.what());
        std::fflush(stderr);
        Hooks.EndProgram(1);
        return;
    } catch (...) {
        // With a display the window stays open with the message for the person who started
        // the run. Nobody can see a window on the offscreen platform, so a script gets the
        // message on standard error and a failing exit code instead of a program that never
        // ends.
        if (Hooks.DisplayAvailable())
            throw;
        HandleCurrentException();
        Hooks.EndProgram(1);
        return;
    }
    const std::string summary =
        switches.Benchmark ? BenchmarkSummary(FLastRun) : ValidationSummary(FLastRun);
    std::fprintf(stdout, "%s\n", summary.c_str());
    std::fflush(stdout);
    Hooks.EndProgram(0);
}
