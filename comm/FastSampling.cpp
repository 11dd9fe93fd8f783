/*
 * Plans the requests of a sampling and passes samples between threads; each TFastSampleStream
 * member that reads or changes arrived or end takes the mutex.
 */
#include "comm/FastSampling.h"

#include "comm/RegisterImage.h"

#include <algorithm>

std::vector<SampleRun> PlanSampleRuns(std::vector<std::uint32_t> registers, const TRegisterImage& image)
{
    std::sort(registers.begin(), registers.end());
    registers.erase(std::unique(registers.begin(), registers.end()), registers.end());
    std::vector<SampleRun> runs;
    for (std::uint32_t reg : registers) {
        // A register whose image entry has Is32Bit 1 covers two words: register 10 covers 10 and
        // 11, so end is 12.
        const std::uint32_t end = reg + (image.RegisterImage[reg].Is32Bit == 1 ? 2 : 1);  // one past the last word
        // Sorted input means only the last run can take a register: 10 (32-bit) then 12 give Start
        // 10, Count 3, while 14 starts a new run.
        if (!runs.empty() && reg <= runs.back().Start + runs.back().Count) {
            SampleRun& run = runs.back();
            run.Count = static_cast<std::uint8_t>(std::max(run.Start + run.Count, end) - run.Start);
        } else {
            runs.push_back({reg, static_cast<std::uint8_t>(end - reg)});
        }
    }
    return runs;
}

void TFastSampleStream::Append(const FastSample& sample)
{
    std::lock_guard lock(mutex);
    arrived.push_back(sample);
}

void TFastSampleStream::TakeInto(std::vector<FastSample>& samples)
{
    std::lock_guard lock(mutex);
    samples.insert(samples.end(), arrived.begin(), arrived.end());
    arrived.clear();
}

void TFastSampleStream::End(SamplingEnd why)
{
    std::lock_guard lock(mutex);
    if (end == SamplingEnd::Running)
        end = why;
}

SamplingEnd TFastSampleStream::Ended() const
{
    std::lock_guard lock(mutex);
    return end;
}
