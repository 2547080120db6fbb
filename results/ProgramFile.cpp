/*
 * Finds the running program's path through the /proc/self/exe link and keeps it for the life of
 * the process; the name and folder are derived from that copy on each call.
 */
#include "ProgramFile.h"

#include <filesystem>

namespace {

const std::string& StartPath() {
    static const std::string path = [] {
        std::error_code error;
        const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
        // On failure the path stays empty, which makes the name empty and the folder ".".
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
