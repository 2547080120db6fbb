// The steps of a safe file replacement, for the callers that must hold a lock between reading
// the old content and replacing it (appending a block to a result file), and for the tests.
#pragma once

#include "TextLines.h"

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
