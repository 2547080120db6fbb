/*
 * Derives name and folder from the program's own link, read afresh on each call; if that fails,
 * path and name are empty.
 */
#include "ProgramFile.h"

#include <filesystem>

std::string ProgramFilePath() {
    std::error_code error;
    const std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string() : path.string();
}

std::string ProgramFileName() {
    return std::filesystem::path(ProgramFilePath()).filename();
}

std::string ProgramFolder() {
    const std::string folder = std::filesystem::path(ProgramFilePath()).parent_path().string();
    // An empty parent becomes the current folder.
    return folder.empty() ? std::string(".") : folder;
}
