// Building the command texts a panel sends, the two ways scripts build them: filling "%1"-style
// placeholders with arg, and concatenating values with literal pieces.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "vrix_string.h"

namespace {

// A crosspoint command, "RC device destination source ',name' level", filled placeholder by
// placeholder.
void ArgCrosspointCommand(benchmark::State& state) {
    const vrix_string format("RC %1 %2 %3 ',%4' %5");
    const vrix_string name("Camera 12");
    int32_t destination = 0;
    for (auto _ : state) {
        vrix_string command = format.arg(3, 0, 0, 10)
                                  .arg(destination, 0, 0, 10)
                                  .arg(17, 0, 0, 10)
                                  .arg(name)
                                  .arg(1, 0, 0, 10);
        benchmark::DoNotOptimize(static_cast<const char*>(command));
        destination = (destination + 1) & 63;
    }
}
BENCHMARK(ArgCrosspointCommand);

// The same command text built by concatenation.
void ConcatenatedCrosspointCommand(benchmark::State& state) {
    const vrix_string name("Camera 12");
    int32_t destination = 0;
    for (auto _ : state) {
        vrix_string command = "RC " + vrix_string(3, 0, 0, 10) + " " + vrix_string(destination, 0, 0, 10) +
                              " " + vrix_string(17, 0, 0, 10) + " '," + name + "' " + vrix_string(1, 0, 0, 10);
        benchmark::DoNotOptimize(static_cast<const char*>(command));
        destination = (destination + 1) & 63;
    }
}
BENCHMARK(ConcatenatedCrosspointCommand);

// A property write, "TP panel control property=value", by concatenation and with +=.
void ConcatenatedTextPut(benchmark::State& state) {
    const vrix_string panel("1");
    const vrix_string control("VidTally");
    const vrix_string value("VTR 4 Playout");
    for (auto _ : state) {
        vrix_string command("TP ");
        command += panel;
        command += vrix_string(" ");
        command += control;
        command += " text=" + value;
        benchmark::DoNotOptimize(static_cast<const char*>(command));
    }
}
BENCHMARK(ConcatenatedTextPut);

// A nine-argument diagnostic line, the most fills a script makes in one text.
void ArgDiagnosticLine(benchmark::State& state) {
    const vrix_string format("textGet %1 %2 %3: expected %4, got %5 (%6 %7 %8 %9)");
    const vrix_string word("Destinations");
    for (auto _ : state) {
        vrix_string line = format.arg(word).arg(word).arg(word).arg(word).arg(word).arg(word).arg(word).arg(word).arg(
            word);
        benchmark::DoNotOptimize(static_cast<const char*>(line));
    }
}
BENCHMARK(ArgDiagnosticLine);

// A text past the inline limit, so built on the heap: the cost of a long reply or list text.
void ArgLongText(benchmark::State& state) {
    const vrix_string format("XI %1 %2");
    const std::string ids(static_cast<size_t>(state.range(0)), 'a');
    const vrix_string list(ids.c_str());
    for (auto _ : state) {
        vrix_string command = format.arg(1, 0, 0, 10).arg(list);
        benchmark::DoNotOptimize(static_cast<const char*>(command));
    }
}
BENCHMARK(ArgLongText)->Arg(32)->Arg(200)->Arg(2000);

}  // namespace
