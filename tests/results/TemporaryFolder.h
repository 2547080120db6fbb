// A fresh folder of its own for each test, removed afterwards, and the file helpers the result
// file tests share.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <vector>

class TemporaryFolder : public testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the six X in place with a unique ending, so the pattern has to be a
        // writable array and not a pointer to a literal.
        char pattern[] = "/tmp/meridian_results_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        FDir = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(FDir); }

    // Only joins the names; nothing is created, so a test can also ask for the path of a missing
    // file.
    std::string Path(const std::string& Name) const { return (FDir / Name).string(); }
    static void Write(const std::string& FileName, const std::string& Bytes) {
        // The stream is a temporary that closes at the end of the statement, so the bytes are in
        // the file before the next read.
        std::ofstream(FileName, std::ios::binary) << Bytes;
    }
    static std::string Read(const std::string& FileName) {
        std::ifstream in(FileName, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    static unsigned ModeOf(const std::string& FileName) {
        struct stat status;
        // lstat gives the mode of a symbolic link itself, not of its target. The failure value
        // lies above 07777 and so cannot be a real mode.
        return ::lstat(FileName.c_str(), &status) == 0 ? status.st_mode & 07777 : 0xFFFFFFFFu;
    }
    // The names in Folder (the test's own folder by default), sorted.
    std::vector<std::string> Names(const std::string& Folder = "") const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(
                 Folder.empty() ? FDir : std::filesystem::path(Folder)))
            names.push_back(entry.path().filename().string());
        // Directory iteration has no fixed order; sorting lets tests compare with a literal list.
        std::sort(names.begin(), names.end());
        return names;
    }
    std::size_t FilesInDir() const { return Names().size(); }

    std::filesystem::path FDir;
};
