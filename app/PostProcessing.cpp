// WM_POSTPROCESSING: the unattended run asked for on the command line.
#include "MainUnit.h"

#include "Switches.h"

#include <QCoreApplication>

namespace {

// Report lines go to standard output only while the unattended run is under way.
class TEchoDuringRun {
public:
    explicit TEchoDuringRun(TReportView* View) : FView(View) {
        FView->SetEchoToStandardOutput(true);
    }
    ~TEchoDuringRun() { FView->SetEchoToStandardOutput(false); }
    TEchoDuringRun(const TEchoDuringRun&) = delete;
    TEchoDuringRun& operator=(const TEchoDuringRun&) = delete;

private:
    TReportView* FView;
};

} // namespace

void TMainForm::WMPOSTPROCESSING() {
    const TSwitches switches = ParseSwitches(FArguments);
    if (switches.Clean) {
        DeleteFileQuietly(FValidationFileName);
        DeleteFileQuietly(FBenchmarkFileName);
    }
    if (!switches.Benchmark && !switches.Validate)
        return;
    show();
    setEnabled(false);
    QCoreApplication::processEvents();
    setEnabled(true);
    {
        TEchoDuringRun echo(ReportRichEdit);
        // Pressed from code: the handler runs to its end here, and an exception that leaves it
        // skips the end of the program below, so the window stays open with the message.
        if (switches.Benchmark)
            BenchmarkAllButtonClick();
        else
            ValidateAllButtonClick();
    }
    Hooks.EndProgram();
}
