// A fresh folder of its own for each test, removed afterwards: TTemporaryFolder for any test,
// and TemporaryFolder, a fixture with the file helpers the result file tests share.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <vector>

// A new folder /tmp/<Prefix>_XXXXXX (mkdtemp), removed with everything in it when the object
// goes. A fixture that holds one as a member gets a folder of its own for each test.
class TTemporaryFolder {
public:
    explicit TTemporaryFolder(const std::string& Prefix = "meridian_test") {
        std::string pattern = "/tmp/" + Prefix + "_XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("mkdtemp " + pattern + ": " + std::strerror(errno));
        FPath = pattern;
    }
    ~TTemporaryFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(FPath, ignored);
    }
    TTemporaryFolder(const TTemporaryFolder&) = delete;
    TTemporaryFolder& operator=(const TTemporaryFolder&) = delete;

    const std::filesystem::path& Path() const { return FPath; }

private:
    std::filesystem::path FPath;
};

class TemporaryFolder : public testing::Test {
protected:
    std::string Path(const std::string& Name) const { return (FDir / Name).string(); }
    static void Write(const std::string& FileName, const std::string& Bytes) {
        std::ofstream(FileName, std::ios::binary) << Bytes;
    }
    static std::string Read(const std::string& FileName) {
        std::ifstream in(FileName, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    static unsigned ModeOf(const std::string& FileName) {
        struct stat status;
        return ::lstat(FileName.c_str(), &status) == 0 ? status.st_mode & 07777 : 0xFFFFFFFFu;
    }
    // The names in Folder (the test's own folder by default), sorted.
    std::vector<std::string> Names(const std::string& Folder = "") const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(
                 Folder.empty() ? FDir : std::filesystem::path(Folder)))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    std::size_t FilesInDir() const { return Names().size(); }

    TTemporaryFolder FFolder{"meridian_results"};
    std::filesystem::path FDir = FFolder.Path();
};
