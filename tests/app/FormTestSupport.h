// Helpers for the window tests: fixed environment texts, a working directory of its own, quick
// stand-ins for the long per-entry work, and a recorder of displayed exceptions.
#pragma once

#include "app/MainUnit.h"
#include "tests/support/FixedCatalogue.h"

#include <QTemporaryDir>

#include <cstdint>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

// 2024-01-02 03:04:05 UTC; the tests run with TZ=UTC and the C locale's date and time formats.
constexpr std::time_t FixedNow = 1704164645;
constexpr const char* FixedDate = "01/02/24";
constexpr const char* FixedTime = "03:04:05";

TEnvironmentTexts FixedTexts();

// Makes a fresh temporary directory the working directory for the life of the object.
class TWorkingDirectory {
public:
    TWorkingDirectory();
    ~TWorkingDirectory();
    std::string Path(const std::string& FileName) const;

private:
    QTemporaryDir FDir;
    std::string FPrevious;
};

// What the quick hooks saw.
struct THookLog {
    int Validations = 0;
    int Measurements = 0;
    std::vector<unsigned> Sleeps;
    int PriorityRaises = 0;
    int ProgramEnds = 0;
    int LastExitCode = -1; // of the last program end
};

// A window with the fixed texts whose hooks do the per-entry work at once: every validation
// passes, measurement k (from 0) gives Sub1 = 1000 - k, Sub2 = 2000, Sub3 = 3000. Nobody sees
// its window (as on the offscreen platform the tests run on), and its program end is recorded.
std::unique_ptr<TMainForm> MakeQuickForm(THookLog& Log, std::vector<std::string> Arguments = {});

// Every catalogue index, in order, from the fixed catalogue table.
std::vector<int> AllEntries();

// The first two fields of a report line for entry Index: its displayed name, a tab and its
// alignment digit in this build, both from the fixed catalogue table.
std::string EntryNameAndDigit(int Index);

// Records every exception shown by the default display while it lives.
class TShownExceptions {
public:
    TShownExceptions();
    ~TShownExceptions();
    const std::vector<std::string>& Messages() const { return *FMessages; }

private:
    std::shared_ptr<std::vector<std::string>> FMessages;
};

// The raw bytes of a file ("" when it cannot be read).
std::string FileBytes(const std::string& FileName);
// Writes Bytes to FileName as they are.
void WriteFileBytes(const std::string& FileName, const std::string& Bytes);
// Lines of Bytes split at CR LF; fails the test's expectation of CR LF if a bare LF occurs.
std::vector<std::string> CrLfLines(const std::string& Bytes, bool* OnlyCrLf);

// The file's lines; a last entry "<a line not ended by CR LF>" marks any other line end.
std::vector<std::string> FileLines(const std::string& FileName);

// The expected header lines for the fixed texts and time.
std::string ExpectedRunHeader(const char* RunKind);
std::string ExpectedMachineHeader();
// The block a full run of RunKind appends: both header lines, Pane and one empty line.
std::vector<std::string> ExpectedBlock(const char* RunKind, const std::vector<std::string>& Pane);

// The validation line of entry Index.
std::string ValidationLineOf(int Index, bool Passed);
// The line Benchmark writes for entry Index when the quick measurement gives Sub1.
std::string BenchmarkLineOf(int Index, std::uint32_t Sub1);
// The failed benchmark line of entry Index.
std::string FailedBenchmarkLineOf(int Index);

// Sets up what every window test process needs: TZ=UTC, the C date/time formats.
void PrepareTestProcess();
