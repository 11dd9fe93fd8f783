// A run of writes among the requests a simulated drive took up, and the
// Monitor reads that came in during and after it: how the tests check that
// a batch of writes keeps the poll off the line and that the poll goes on.
#pragma once

#include "comm/BatchSlices.h"
#include "core/Ridaroviregisters.h"
#include "sim/DriveSimulator.h"

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <functional>
#include <vector>

inline bool IsMonitorRead(const sim::RequestRecord& r)
{
    return r.function == 3 && r.reg == RegisterMap::Groups[GroupMonitor].Start;
}

struct WriteRun {
    bool found = false;                          // at least one write
    std::ptrdiff_t writes = 0;                   // from the first write to the last
    std::ptrdiff_t readsWithin = 0;              // Monitor reads between the first write and the last
    std::ptrdiff_t readsAfter = 0;               // Monitor reads after the last write
    std::chrono::steady_clock::duration span{};  // from the first write to the last
};

inline WriteRun FindWriteRun(const std::vector<sim::RequestRecord>& requests,
                             const std::function<bool(const sim::RequestRecord&)>& isWrite)
{
    WriteRun run;
    const auto first = std::find_if(requests.begin(), requests.end(), isWrite);
    if (first == requests.end())
        return run;
    const auto last = std::find_if(requests.rbegin(), requests.rend(), isWrite).base();
    run.found = true;
    run.writes = std::count_if(first, last, isWrite);
    run.readsWithin = std::count_if(first, last, IsMonitorRead);
    run.readsAfter = std::count_if(last, requests.end(), IsMonitorRead);
    run.span = (last - 1)->when - first->when;
    return run;
}

// The Monitor reads a run held in slices may let in: none, unless a slow
// machine stretched it; then one after every slice (two when it lands in a gap).
inline std::ptrdiff_t ReadsASlicedRunMayLetIn(const WriteRun& run)
{
    return 2 * (run.span / TBatchSlices::DefaultSlice);
}
