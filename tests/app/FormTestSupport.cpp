/*
 * Builds a main form whose environment, clock and per-entry work are fixed, and builds the report
 * lines such a form should write, so tests can compare files and panes exactly. MakeQuickForm
 * feeds FixedTexts and counting hooks into the form; the Expected and LineOf functions repeat
 * those same values as literals, so a change on one side needs the same change on the other.
 * FileLines reads the written file back through FileBytes and CrLfLines for that comparison.
 * TWorkingDirectory and TShownExceptions change process-wide state while they live.
 */
#include "tests/app/FormTestSupport.h"

#include "app/ExceptionDisplay.h"
#include "platform/ProgramFile.h"

#include "candidates/Catalogue.h"

#include <QTest>

#include <clocale>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <unistd.h>

TEnvironmentTexts FixedTexts() {
    TEnvironmentTexts texts;
    texts.FormattedVersion = [] { return std::string("3.8.0"); };
    texts.Compiler = [] { return std::string("GCC12.2.0"); };
    texts.CompilerSettings = [] { return std::string("R- Q- O+"); };
    texts.Windows = [] { return std::string("Debian GNU/Linux 12 (Linux.6.1.0) "); };
    texts.CPU = [] { return std::string("Test CPU (GenuineIntel, type 0, family 6), 2000.0 MHz"); };
    texts.CPUDetails = [] { return std::string("Intel MMX SSE SSE2"); };
    texts.TargetName = [] { return std::string("Blended_SSE2"); };
    texts.CpuTag = [] { return std::string("Blended_SSE2_Intel_F6_M15"); };
    return texts;
}

TMainFormControls& TestControls(TMainForm& Form) {
    return Form;
}

// The old directory is read before chdir, since afterwards it could no longer be found; if getcwd
// fails, "/" is the place to return to.
TWorkingDirectory::TWorkingDirectory() {
    char previous[4096];
    FPrevious = getcwd(previous, sizeof previous) ? previous : "/";
    if (!FDir.isValid() || chdir(FDir.path().toLocal8Bit().constData()) != 0)
        qFatal("cannot enter a temporary working directory");
}

// Leaves the directory before FDir, destroyed after this body, removes it.
TWorkingDirectory::~TWorkingDirectory() {
    if (chdir(FPrevious.c_str()) != 0)
        qWarning("cannot return to %s", FPrevious.c_str());
}

std::string TWorkingDirectory::Path(const std::string& FileName) const {
    return FDir.path().toStdString() + "/" + FileName;
}

// The hooks hold Log by reference, so it must outlive the form. Tests may wrap these hooks
// afterwards, as long as they call the earlier ones to keep the counts.
std::unique_ptr<TMainForm> MakeQuickForm(THookLog& Log, std::vector<std::string> Arguments) {
    auto form = std::make_unique<TMainForm>(FixedTexts(), std::move(Arguments));
    form->Hooks.ValidateComplete = [&Log] {
        ++Log.Validations;
        return true;
    };
    form->Hooks.ValidateInWorkers = nullptr; // every entry through the hook above, in process
    form->Hooks.MeasureCurrentCandidate = [&Log] {
        // The count is taken before it is raised: the first call gives 1000 and total 6000, the
        // second 999 and 5999. Past k = 1000 the unsigned subtraction would wrap.
        const std::uint32_t k = static_cast<std::uint32_t>(Log.Measurements++);
        const std::uint32_t sub1 = 1000 - k;
        return TBenchmarkResult{false, sub1, 2000, 3000, sub1 + 5000};
    };
    form->Hooks.Sleep = [&Log](unsigned Milliseconds) { Log.Sleeps.push_back(Milliseconds); };
    form->Hooks.RaiseThreadPriority = [&Log] { ++Log.PriorityRaises; };
    form->Hooks.Now = [] { return FixedNow; };
    form->Hooks.ExecuteSaveDialog = [](QFileDialog&) { return false; };
    form->Hooks.DisplayAvailable = [] { return false; };
    form->Hooks.EndProgram = [&Log](int ExitCode) {
        ++Log.ProgramEnds;
        Log.LastExitCode = ExitCode;
    };
    return form;
}

std::vector<int> AllEntries() {
    std::vector<int> all;
    for (const TFixedEntry& entry : FixedEntries())
        all.push_back(entry.Index);
    return all;
}

std::string EntryNameAndDigit(int Index) {
    // Index serves as a position in the table, so each entry's Index must equal its place there.
    const TFixedEntry& entry = FixedEntries().at(Index);
    return std::string(entry.Name) + '\t' +
           "0123456789ABCDEF"[FixedEntryOffset(entry, MERIDIAN_GUARDED_BUILD != 0)];
}

TShownExceptions::TShownExceptions() : FMessages(std::make_shared<std::vector<std::string>>()) {
    // The callback shares ownership of the list instead of capturing this, so a copy of it that
    // outlives the recorder still writes to a live vector.
    auto messages = FMessages;
    SetExceptionDisplay([messages](const std::string& Message) { messages->push_back(Message); });
}

TShownExceptions::~TShownExceptions() {
    // Sets an empty display, not the one before, so recorders should not be nested.
    SetExceptionDisplay({});
}

std::string FileBytes(const std::string& FileName) {
    std::ifstream in(FileName, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFileBytes(const std::string& FileName, const std::string& Bytes) {
    std::ofstream out(FileName, std::ios::binary | std::ios::trunc);
    out << Bytes;
}

// OnlyCrLf must not be null. "a\r\nb\nc" gives a, b and c with the flag false; empty input gives
// no lines and true. A final CR LF adds no extra empty line.
std::vector<std::string> CrLfLines(const std::string& Bytes, bool* OnlyCrLf) {
    std::vector<std::string> lines;
    *OnlyCrLf = true;
    std::size_t start = 0;
    while (start < Bytes.size()) {
        const std::size_t lf = Bytes.find('\n', start);
        if (lf == std::string::npos) {
            *OnlyCrLf = false;
            lines.push_back(Bytes.substr(start));
            break;
        }
        // Testing lf == start first keeps lf - 1 from wrapping at the start of Bytes and from
        // reading the previous line's end.
        if (lf == start || Bytes[lf - 1] != '\r') {
            *OnlyCrLf = false;
            lines.push_back(Bytes.substr(start, lf - start));
        } else {
            lines.push_back(Bytes.substr(start, lf - 1 - start));
        }
        start = lf + 1;
    }
    return lines;
}

std::string ExpectedRunHeader(const char* RunKind) {
    return std::string("[") + FixedDate + " " + FixedTime + "] Running \"" + ProgramFileName() +
           "\" " + RunKind + " version 3.8.0 with compiler settings: \"R- Q- O+\".";
}

std::string ExpectedMachineHeader() {
    return "OS: \"Debian GNU/Linux 12 (Linux.6.1.0) \". CPU :\"Test CPU (GenuineIntel, type 0, "
           "family 6), 2000.0 MHz / Intel MMX SSE SSE2\".";
}

std::vector<std::string> ExpectedBlock(const char* RunKind, const std::vector<std::string>& Pane) {
    std::vector<std::string> block{ExpectedRunHeader(RunKind), ExpectedMachineHeader()};
    block.insert(block.end(), Pane.begin(), Pane.end());
    // Stands for the blank line closing a block, which CrLfLines returns as an empty string.
    block.push_back("");
    return block;
}

std::string ValidationLineOf(int Index, bool Passed) {
    return EntryNameAndDigit(Index) + '\t' + (Passed ? "Passed" : "Failed");
}

std::string BenchmarkLineOf(int Index, std::uint32_t Sub1) {
    // Adds up as the measuring hook does: Sub1 1000 ends in 6000.
    return EntryNameAndDigit(Index) + '\t' + std::to_string(Sub1) + "\t2000\t3000\t" +
           std::to_string(Sub1 + 5000);
}

std::string FailedBenchmarkLineOf(int Index) {
    return EntryNameAndDigit(Index) + "\tFailed\t99999\t99999\t99999";
}

void PrepareTestProcess() {
    setenv("TZ", "UTC", 1);
    // Makes the C library take up the TZ just set, on which the expected 03:04:05 depends.
    tzset();
    std::setlocale(LC_TIME, "C");
}

std::vector<std::string> FileLines(const std::string& FileName) {
    bool onlyCrLf = false;
    std::vector<std::string> lines = CrLfLines(FileBytes(FileName), &onlyCrLf);
    // The extra entry makes a comparison with expected lines fail even when the texts agree. A
    // file that cannot be read gives an empty list without it.
    if (!onlyCrLf)
        lines.push_back("<a line not ended by CR LF>");
    return lines;
}
