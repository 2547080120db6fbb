// The steps of a safe file replacement, for the callers that must hold a lock between reading
// the old content and replacing it (appending a block to a result file), and for the tests.
#pragma once

#include "results/TextLines.h"

#include <string>
#include <sys/types.h>

// Where a save of a file name really goes.
struct TReplaceTarget {
    std::string Name; // the name as given, for messages
    std::string Path; // the file replaced: Name itself, or the regular file its link points to
    bool Exists;      // Path is an existing regular file
    mode_t Mode;      // the permissions the new file gets
};

// Resolves FileName (see SaveLinesToFile); raises EFileError for a name that cannot be saved.
TReplaceTarget ResolveReplaceTarget(const std::string& FileName);

// The folder part of Path: "." for a bare name, "/" for a name in the root.
std::string FolderOf(const std::string& Path);

// The folder of Path as an absolute, normal path without a trailing slash, for messages; the
// folder as FolderOf gives it when the working directory is unknown.
std::string AbsoluteFolderOf(const std::string& Path);

// The lines of the regular file Path, opened without blocking (a FIFO cannot stall the
// program) and with the extra open flags Flags; EFileError names Name.
TTextLines LoadRegularFileLines(const std::string& Path, const std::string& Name, int Flags);

// The lines of the existing target, opened without following a link and without blocking.
TTextLines LoadTargetLines(const TReplaceTarget& Target);

// Writes Lines to a fresh temporary file beside Target.Path, syncs it and renames it over the
// target; on any failure the temporary is removed and EFileError names Target.Name.
void ReplaceTarget(const TReplaceTarget& Target, const TTextLines& Lines);

// The same for bytes written as they are (a report, an image): no line ends are added.
void ReplaceTargetWithBytes(const TReplaceTarget& Target, const std::string& Bytes);

// The name of the temporary file beside Path, before mkstemp fills in its six X:
// "<folder>/<name>.XXXXXX.tmp".
std::string TemporaryPattern(const std::string& Path);

// A temporary file beside a target, the one way every replacement writes: created with mkstemp's
// O_CREAT | O_EXCL (a planted file or link at its name is refused, never opened), with the
// termination signals held back, and removed again unless it was renamed over the target.
//
// It may be created ahead of the bytes it will receive (an output set up before the work that
// produces it). Its path and descriptor stay readable by a signal handler for its whole life, and
// the ...FromSignal calls are async-signal-safe.
class TPreparedFile {
public:
    static constexpr std::size_t MaxPath = 4096; // with its terminating NUL

    TPreparedFile() = default;
    ~TPreparedFile() { Discard(); }
    TPreparedFile(const TPreparedFile&) = delete;
    TPreparedFile& operator=(const TPreparedFile&) = delete;

    // Creates the temporary beside Target.Path; false with errno when it cannot (a pattern of
    // MaxPath characters or more gives ENAMETOOLONG). With RemovedOnSignal the result files'
    // handlers of SIGTERM, SIGINT and SIGHUP remove it (one such file at a time); without, its
    // owner does so from a signal itself.
    bool Create(const TReplaceTarget& Target, bool RemovedOnSignal);
    bool Created() const { return FDescriptor >= 0; }
    const char* Path() const { return FPath; }

    // Writes Bytes (in chunks, reporting to the progress hook), syncs the file, gives it the
    // target's mode, closes it and renames it over the target, then syncs the folder. Raises
    // EFileError "Cannot write file "<Target.Name>". <reason>" when a step fails.
    void Commit(const std::string& Bytes);

    // Closes and removes the file unless it was committed.
    void Discard() noexcept;

    // From a signal handler: Bytes written, the mode set and the file renamed over the target;
    // the file is removed when any of it fails.
    void CommitFromSignal(const char* Bytes, std::size_t Size) noexcept;
    // From a signal handler: the file removed unless it was renamed.
    void RemoveFromSignal() noexcept;

private:
    bool RenameOver() noexcept;

    char FPath[MaxPath] = {};   // empty once renamed or removed
    char FTarget[MaxPath] = {}; // the file replaced
    std::string FName;          // the target's name as given, for messages
    mode_t FMode = 0;
    int FDescriptor = -1;
    bool FArmed = false;
};

// An exclusive advisory lock (flock) on "<Path>.lock" beside a file, held for the life of the
// object; waits while another process holds it. The lock file is created without following a
// link and removed again on release; a lock that was taken on a lock file another process had
// already removed is dropped and taken again on the current one, so removing it is safe.
class TReplaceLock {
public:
    explicit TReplaceLock(const std::string& Path);
    ~TReplaceLock();
    TReplaceLock(const TReplaceLock&) = delete;
    TReplaceLock& operator=(const TReplaceLock&) = delete;

private:
    std::string FLockPath;
    int FDescriptor = -1;
};

// Called after every chunk written to a temporary file with its path and the bytes written so
// far, so that a test can catch a save half-way; nullptr (the default) for none.
using TReplaceProgressHook = void (*)(const char* TemporaryPath, unsigned long long Bytes);
void SetReplaceProgressHook(TReplaceProgressHook Hook);
