/*
 * Resolves where the running program lives and, from that, which folders it uses for saving and
 * for its state. The path is read from /proc/self/exe once, and the name, the folder and the
 * build-tree decision derive from that cached string. In a build tree both folders are the
 * program's own; otherwise saving uses the working directory and state the XDG folder. Failures
 * end in a fallback path, not an exception from the lookup.
 */
#include "platform/ProgramFile.h"

#include <cstdlib>
#include <filesystem>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace {

const std::string& StartPath() {
    static const std::string path = [] {
        std::error_code error;
        const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
        // An unreadable link leaves the path empty, which ProgramFolder() later turns into ".".
        return error ? std::string() : exe.string();
    }();
    return path;
}

// Taken while the program starts, before any run could see its file replaced.
[[maybe_unused]] const std::string& StartPathAtStartUp = StartPath();

} // namespace

std::string ProgramFilePath() {
    return StartPath();
}

std::string ProgramFileName() {
    return std::filesystem::path(ProgramFilePath()).filename();
}

std::string ProgramFolder() {
    const std::string folder = std::filesystem::path(ProgramFilePath()).parent_path().string();
    return folder.empty() ? std::string(".") : folder;
}

bool IsInBuildTree(const std::filesystem::path& Folder) {
    std::error_code error;
    for (std::filesystem::path folder = Folder; !folder.empty(); folder = folder.parent_path()) {
        // With the error_code overload, a folder that cannot be examined counts as having no cache
        // file and the walk goes on upwards.
        if (std::filesystem::is_regular_file(folder / "CMakeCache.txt", error))
            return true;
        // The parent of "/" is "/" again, so without this stop the loop would never end; a
        // relative "." ends by its empty parent instead.
        if (folder == folder.root_path())
            break;
    }
    return false;
}

bool ProgramRunsFromBuildTree() {
    // Decided once: the answer must not change while the program runs.
    static const bool inTree = IsInBuildTree(ProgramFolder());
    return inTree;
}

std::string SaveDialogFolder() {
    if (ProgramRunsFromBuildTree())
        return ProgramFolder();
    std::error_code error;
    const std::filesystem::path cwd = std::filesystem::current_path(error);
    return error ? ProgramFolder() : cwd.string();
}

std::string XdgStateFolder() {
    // XDG base directories: a relative XDG_STATE_HOME is invalid and is ignored.
    const char* state = std::getenv("XDG_STATE_HOME");
    if (state != nullptr && state[0] == '/')
        return (std::filesystem::path(state) / "meridian").string();
    const char* home = std::getenv("HOME");
    std::string base = home != nullptr && home[0] == '/' ? std::string(home) : std::string();
    if (base.empty()) {
        // The reentrant lookup: another thread may look up users at the same time.
        std::vector<char> buffer(16384);
        passwd entry{};
        passwd* user = nullptr;
        // A user without an entry also returns 0, but with user null, hence both checks.
        if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &user) == 0 &&
            user != nullptr && user->pw_dir != nullptr)
            base = user->pw_dir;
    }
    if (base.empty())
        base = "/tmp";
    return (std::filesystem::path(base) / ".local" / "state" / "meridian").string();
}

std::string ProgramStateFolder() {
    return ProgramRunsFromBuildTree() ? ProgramFolder() : XdgStateFolder();
}
