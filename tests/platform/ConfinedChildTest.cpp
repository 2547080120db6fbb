// A confined child (TChildOptions::Namespaces), seen from its parent: its standard error arrives
// while it runs and is cut at the cap, past which the child is killed and its end says why; and,
// where user namespaces can be made, it sees only the files it is shown and writes only into its
// private /tmp.
#include "platform/ProcessHelper.h"
#include "platform/WorkerNamespaces.h"

#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

TChildOptions Confined() {
    TChildOptions options;
    options.Namespaces = true;
    return options;
}

// Writes Bytes bytes of 'x' on standard error, in pieces of 64 KiB.
void Flood(std::size_t Bytes) {
    static char piece[65536];
    std::fill(std::begin(piece), std::end(piece), 'x');
    while (Bytes > 0) {
        const std::size_t n = std::min(Bytes, sizeof piece);
        if (!WriteAll(STDERR_FILENO, piece, n))
            return;
        Bytes -= n;
    }
}

TEST(ConfinedChild, StandardErrorArrivesWhileItRuns) {
    // The child says a line, then waits for the parent to close its requests.
    TChild child = ForkChild(
        [] {
            WriteAll(STDERR_FILENO, "first line\n");
            char c;
            while (::read(ChildRequestFd, &c, 1) > 0) {
            }
            return 0;
        },
        Confined());
    std::string errors;
    const TDeadline deadline = DeadlineIn(30s);
    while (errors.find('\n') == std::string::npos && WaitReadable(child.Errors(), deadline))
        if (!ReadAvailable(child.Errors(), errors))
            break;
    EXPECT_EQ(errors, "first line\n");
    EXPECT_FALSE(child.Poll().has_value()) << "the line came only at the child's end";
    child.CloseRequests();
    EXPECT_TRUE(child.Wait(DeadlineIn(30s)).ExitedWith(0));
}

struct TFloodCase {
    const char* Name;
    std::size_t Bytes;
    bool Capped;
};

class ConfinedChildFlood : public testing::TestWithParam<TFloodCase> {};

// 1 MiB passes whole; one byte more ends the child with only the first MiB passed on.
TEST_P(ConfinedChildFlood, PassesOnUpToTheCap) {
    const std::size_t bytes = GetParam().Bytes;
    TChild child = ForkChild(
        [bytes] {
            Flood(bytes);
            ::pause(); // a child that was not killed is ended by the parent's wait
            return 0;
        },
        Confined());
    std::string errors(1048576, 0);
    ASSERT_EQ(ReadAllBefore(child.Errors(), errors.data(), errors.size(), DeadlineIn(30s)),
              TReadStatus::Done);
    EXPECT_EQ(errors, std::string(1048576, 'x'));
    if (GetParam().Capped) {
        const TChildEnd end = child.Wait(DeadlineIn(30s));
        EXPECT_EQ(end.Kind, TChildEnd::ErrorsCapped) << end.Text();
        EXPECT_EQ(end.Text(), "killed after more than 1 MiB on standard error");
        std::string more;
        ReadToEndBefore(child.Errors(), more, DeadlineIn(30s));
        EXPECT_EQ(more.size(), 0u);
    } else {
        std::this_thread::sleep_for(200ms);
        EXPECT_FALSE(child.Poll().has_value()) << "a child within the cap was ended";
        EXPECT_EQ(child.Kill().Kind, TChildEnd::Signalled);
    }
}

const TFloodCase FloodCases[] = {
    {"OneMiB", 1048576, false},
    {"OneByteMore", 1048577, true},
    {"ThreeGiB", std::size_t{3} << 30, true},
};

INSTANTIATE_TEST_SUITE_P(Sizes, ConfinedChildFlood, testing::ValuesIn(FloodCases),
                         [](const auto& Info) { return std::string(Info.param.Name); });

TEST(ConfinedChild, SeesOnlyWhatItIsShownAndWritesOnlyIntoItsTmp) {
    if (!WorkerNamespacesAvailable())
        GTEST_SKIP() << WorkerNamespacesMissing();
    TTemporaryFolder folder{"meridian_confined_child"};
    const std::string hidden = (folder.Path() / "hidden.txt").string();
    const std::string shown = (folder.Path() / "shown.txt").string();
    std::ofstream(hidden) << "hidden\n";
    std::ofstream(shown) << "shown\n";
    ShowInWorkers(shown);
    const std::string planted = (folder.Path() / "planted.txt").string();
    // Each thing the child finds wrong is one bit of its exit code.
    TChild child = ForkChild(
        [&] {
            int wrong = 0;
            if (::access(hidden.c_str(), F_OK) == 0)
                wrong |= 1;
            const int read = ::open(shown.c_str(), O_RDONLY | O_CLOEXEC);
            char text[8] = {};
            if (read < 0 || ::read(read, text, 5) != 5 || std::string(text) != "shown")
                wrong |= 2;
            if (::open(shown.c_str(), O_WRONLY | O_CLOEXEC) >= 0)
                wrong |= 4;
            // Lands in the private /tmp, or nowhere: the folder outside stays as it was.
            const int plant = ::open(planted.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
            if (plant >= 0)
                WriteAll(plant, "planted\n");
            if (::access("/etc/passwd", F_OK) == 0 || ::access("/home", F_OK) == 0)
                wrong |= 16;
            if (::open("/tmp/scratch", O_WRONLY | O_CREAT | O_CLOEXEC, 0644) < 0 ||
                ::open("scratch-here", O_WRONLY | O_CREAT | O_CLOEXEC, 0644) < 0)
                wrong |= 32;
            if (::open("/usr/planted", O_WRONLY | O_CREAT | O_CLOEXEC, 0644) >= 0)
                wrong |= 64;
            return wrong;
        },
        Confined());
    child.CloseRequests();
    const TChildEnd end = child.Wait(DeadlineIn(30s));
    EXPECT_TRUE(end.ExitedWith(0)) << end.Text();
    EXPECT_FALSE(std::filesystem::exists(planted));
}

} // namespace
