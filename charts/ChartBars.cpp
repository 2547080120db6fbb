/*
 * Turns a flat list of bars into one group per routine, kept in order of first occurrence; names
 * seen before are dropped, and GroupChartBars asks RoutineOfName for the group of each remaining
 * bar.
 */
#include "charts/ChartBars.h"

#include <algorithm>
#include <set>

std::string RoutineOfName(const std::string& Name) {
    const std::size_t n = Name.size();
    // A bare "_a" stays whole, as cutting it would leave an empty name.
    if (n > 2 && Name[n - 2] == '_' && Name[n - 1] >= 'a' && Name[n - 1] <= 'd')
        return Name.substr(0, n - 2);
    return Name;
}

std::vector<TChartGroup> GroupChartBars(const std::vector<TChartBar>& Bars) {
    std::vector<TChartGroup> groups;
    std::set<std::string> seen;
    for (const TChartBar& bar : Bars) {
        if (!seen.insert(bar.Name).second)
            continue;
        const std::string routine = RoutineOfName(bar.Name);
        auto group = std::find_if(groups.begin(), groups.end(),
                                  [&](const TChartGroup& g) { return g.Routine == routine; });
        if (group == groups.end()) {
            groups.push_back({routine, {}});
            // push_back may move the groups, so the iterator is taken afresh.
            group = groups.end() - 1;
        }
        group->Bars.push_back(bar);
    }
    for (TChartGroup& group : groups)
        std::stable_sort(group.Bars.begin(), group.Bars.end(),
                         [](const TChartBar& a, const TChartBar& b) { return a.Name < b.Name; });
    return groups;
}
