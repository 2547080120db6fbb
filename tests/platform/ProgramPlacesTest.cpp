// Where the program keeps its own files: beside itself in a CMake build tree, else the working
// directory (Save dialog) and the XDG state folder (event log).
#include "platform/ProgramFile.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/TemporaryFolder.h"

#include <cstdlib>
#include <optional>

namespace {

namespace fs = std::filesystem;

class ProgramPlaces : public TemporaryFolder {};

TEST_F(ProgramPlaces, ABuildTreeIsRecognisedByTheCacheFileInTheFolderOrAbove) {
    fs::create_directories(FDir / "tree" / "app" / "deep");
    fs::create_directories(FDir / "prefix" / "bin");
    Write(Path("tree/CMakeCache.txt"), "# cache\n");
    EXPECT_TRUE(IsInBuildTree(FDir / "tree"));
    EXPECT_TRUE(IsInBuildTree(FDir / "tree" / "app" / "deep"));
    EXPECT_FALSE(IsInBuildTree(FDir / "prefix" / "bin"));
    // A folder named CMakeCache.txt is no cache file.
    fs::create_directories(FDir / "prefix" / "CMakeCache.txt");
    EXPECT_FALSE(IsInBuildTree(FDir / "prefix" / "bin"));
}

TEST_F(ProgramPlaces, TheTestProgramRunsFromItsBuildTreeAndKeepsItsFilesBesideItself) {
    ASSERT_TRUE(ProgramRunsFromBuildTree());
    EXPECT_EQ(ProgramStateFolder(), ProgramFolder());
    EXPECT_EQ(SaveDialogFolder(), ProgramFolder());
}

// The same program copied out of the build tree, as an install does, proposes the working
// directory in the Save dialog and keeps its state in the XDG state folder; copied into a
// folder below a CMakeCache.txt it keeps both beside itself.
TEST_F(ProgramPlaces, ACopyOutsideTheBuildTreeUsesTheWorkingDirectoryAndTheStateFolder) {
    for (const bool inTree : {false, true}) {
        const fs::path root = FDir / (inTree ? "tree" : "prefix");
        fs::create_directories(root / "bin");
        fs::create_directories(FDir / "work");
        if (inTree)
            Write((root / "CMakeCache.txt").string(), "# cache\n");
        const fs::path program = root / "bin" / "meridian";
        fs::copy_file(RESULTS_PROBE, program);
        const TRunResult run = RunProgram({program.string(), "places"},
                                          {.Folder = Path("work"),
                                           .Environment = {"XDG_STATE_HOME=" + Path("xdg")},
                                           .Limit = std::chrono::seconds(30)});
        EXPECT_TRUE(run.ExitedWith(0)) << run.Ending() << run.Err;
        const std::string bin = (root / "bin").string();
        EXPECT_EQ(run.Out, inTree ? bin + "\n" + bin + "\n"
                                  : Path("work") + "\n" + Path("xdg/meridian") + "\n")
            << inTree;
    }
}

// Sets or unsets environment variables for one test and puts the old values back.
class TEnvironment {
public:
    void Set(const char* Name, const char* Value) {
        const char* old = std::getenv(Name);
        FSaved.push_back({Name, old ? std::optional<std::string>(old) : std::nullopt});
        if (Value)
            ::setenv(Name, Value, 1);
        else
            ::unsetenv(Name);
    }
    ~TEnvironment() {
        for (auto it = FSaved.rbegin(); it != FSaved.rend(); ++it) {
            if (it->second)
                ::setenv(it->first.c_str(), it->second->c_str(), 1);
            else
                ::unsetenv(it->first.c_str());
        }
    }

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> FSaved;
};

struct TStateCase {
    const char* Name;
    const char* StateHome; // XDG_STATE_HOME, nullptr: unset
    const char* Home;      // HOME
    const char* Expected;
};

void PrintTo(const TStateCase& Case, std::ostream* Out) {
    *Out << Case.Name;
}

class XdgState : public testing::TestWithParam<TStateCase> {};

TEST_P(XdgState, FollowsTheBaseDirectorySpecification) {
    TEnvironment environment;
    environment.Set("XDG_STATE_HOME", GetParam().StateHome);
    environment.Set("HOME", GetParam().Home);
    EXPECT_EQ(XdgStateFolder(), GetParam().Expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, XdgState,
    testing::Values(TStateCase{"given", "/var/state/u", "/home/u", "/var/state/u/meridian"},
                    TStateCase{"unset", nullptr, "/home/u", "/home/u/.local/state/meridian"},
                    TStateCase{"empty", "", "/home/u", "/home/u/.local/state/meridian"},
                    TStateCase{"relative_is_ignored", "state", "/home/u",
                               "/home/u/.local/state/meridian"}),
    [](const testing::TestParamInfo<TStateCase>& Info) { return std::string(Info.param.Name); });

} // namespace
