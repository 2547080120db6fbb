/*
 * Checks a list of text lines that reports each change to one listener. The first test makes every
 * kind of edit and records what the listener is told and how many lines it sees at that moment.
 * The second passes indexes outside the list, which must throw and leave both the lines and the
 * listener untouched.
 */
#include "bench/pane/PaneLines.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

std::string Describe(const TPaneLinesChange& Change) {
    // Indexed by Change.Kind, so the words must follow the order of its enumerators. An index that
    // a change does not use is reported as -1.
    static const char* const kinds[] = {"added", "deleted", "exchanged", "cleared"};
    return std::string(kinds[Change.Kind]) + " " + std::to_string(Change.Index1) + " " +
           std::to_string(Change.Index2);
}

TEST(PaneLines, EditsAndTheirNotifications) {
    TPaneLines lines;
    std::vector<std::string> changes;
    std::vector<int> countsSeen;
    lines.SetOnChange([&](const TPaneLinesChange& Change) {
        changes.push_back(Describe(Change));
        countsSeen.push_back(lines.Count());
    });
    lines.Add("a\t1");
    lines.Add("b\t2");
    lines.Add("c\t3");
    lines.Exchange(0, 2);
    EXPECT_EQ(lines.Lines(), (std::vector<std::string>{"c\t3", "b\t2", "a\t1"}));
    lines.Delete(1);
    EXPECT_EQ(lines.Count(), 2);
    EXPECT_EQ(lines.Get(1), "a\t1");
    lines.Clear();
    EXPECT_EQ(lines.Count(), 0);
    EXPECT_EQ(changes,
              (std::vector<std::string>{"added 0 -1", "added 1 -1", "added 2 -1", "exchanged 0 2",
                                        "deleted 1 -1", "cleared -1 -1"}));
    // The listener sees the list as it is after the change.
    EXPECT_EQ(countsSeen, (std::vector<int>{1, 2, 3, 3, 2, 0}));
}

TEST(PaneLines, IndexOutsideTheListRaisesAndChangesNothing) {
    TPaneLines lines;
    int changes = 0;
    lines.Add("only");
    // Set after the first Add, so the counter starts at 0 and any notification from a refused edit
    // would show.
    lines.SetOnChange([&](const TPaneLinesChange&) { ++changes; });
    EXPECT_THROW(lines.Get(1), std::out_of_range);
    EXPECT_THROW(lines.Get(-1), std::out_of_range);
    EXPECT_THROW(lines.Delete(1), std::out_of_range);
    EXPECT_THROW(lines.Exchange(0, 1), std::out_of_range);
    EXPECT_EQ(lines.Lines(), std::vector<std::string>{"only"});
    EXPECT_EQ(changes, 0);
    lines.SetOnChange(nullptr);
    lines.Add("second"); // no listener any more
    EXPECT_EQ(changes, 0);
}

} // namespace
