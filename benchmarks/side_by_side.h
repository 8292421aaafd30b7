// Measuring our code against its bound, side by side in one process: the bound is the least
// work that has the same effect (the same bytes to the host, the same host calls, the same
// copies of replies). A benchmark first checks that both sides produce the same output, then
// times them in rounds and reports the ratio of our time to the bound's.
//
// Each benchmark iteration is one round: `reps` calls of one side, then `reps` calls of the
// other, the side that goes first alternating from round to round so that neither always runs
// on the cache the other left. The round's ratio is our time over the bound's. The reported
// `ratio` is the median of the rounds' ratios, so that a round disturbed by the rest of the
// machine does not move it; `goal` is printed beside it, and the median time of one call of
// each side as `ours_ns` and `bound_ns`.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

namespace vrix_bench {

inline double median(std::vector<double> values) {
    if (values.empty()) return 0;
    const std::size_t middle = values.size() / 2;
    std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(middle), values.end());
    const double upper = values[middle];
    if (values.size() % 2 != 0) return upper;
    const double lower = *std::max_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(middle));
    return (lower + upper) / 2;
}

// Fails the benchmark, naming the first difference, unless both sides gave the same texts.
// Returns whether they did.
inline bool sameOutput(benchmark::State& state, const std::vector<std::string>& ours,
                       const std::vector<std::string>& bound) {
    if (ours == bound) {
        if (!ours.empty()) return true;
        state.SkipWithError("neither side produced anything to compare");
        return false;
    }
    std::size_t i = 0;
    while (i < ours.size() && i < bound.size() && ours[i] == bound[i]) ++i;
    const std::string oursText = i < ours.size() ? "'" + ours[i] + "'" : "nothing";
    const std::string boundText = i < bound.size() ? "'" + bound[i] + "'" : "nothing";
    const std::string message = "the two sides differ at text " + std::to_string(i + 1) +
                                ": ours " + oursText + ", the bound's " + boundText;
    state.SkipWithError(message.c_str());
    return false;
}

// Times `ours` against `bound` in rounds of `reps` calls each and sets the counters.
template <typename Ours, typename Bound>
void measureSideBySide(benchmark::State& state, int reps, double goal, Ours&& ours,
                       Bound&& bound) {
    using clock = std::chrono::steady_clock;
    std::vector<double> ratios;
    std::vector<double> oursTimes;
    std::vector<double> boundTimes;
    bool oursFirst = true;
    for (auto _ : state) {
        double seconds[2] = {0, 0};
        for (int turn = 0; turn < 2; ++turn) {
            const bool runOurs = (turn == 0) == oursFirst;
            const clock::time_point start = clock::now();
            if (runOurs) {
                for (int i = 0; i < reps; ++i) ours();
            } else {
                for (int i = 0; i < reps; ++i) bound();
            }
            seconds[runOurs ? 0 : 1] = std::chrono::duration<double>(clock::now() - start).count();
        }
        if (seconds[1] > 0) ratios.push_back(seconds[0] / seconds[1]);
        oursTimes.push_back(seconds[0]);
        boundTimes.push_back(seconds[1]);
        oursFirst = !oursFirst;
    }
    state.counters["ratio"] = median(ratios);
    state.counters["goal"] = goal;
    state.counters["ours_ns"] = median(oursTimes) * 1e9 / reps;
    state.counters["bound_ns"] = median(boundTimes) * 1e9 / reps;
}

}  // namespace vrix_bench
