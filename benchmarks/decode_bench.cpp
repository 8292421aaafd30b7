// Decoding host replies with decodeVRIXString, and the dotted-command record a host query is
// parsed into: one copy of the text and one walk over it, whatever the length.

#include <benchmark/benchmark.h>

#include <string>

#include "decodeVRIXString.h"
#include "dottedCommandRecord.h"

namespace {

// The reply to "SD": a device number and a second number.
void DecodeDeviceReply(benchmark::State& state) {
    for (auto _ : state) {
        const decodeVRIXString decoded("12 0", '\'');
        benchmark::DoNotOptimize(decoded.tokens[0]);
    }
}
BENCHMARK(DecodeDeviceReply);

// A reply of quoted fields holding spaces.
void DecodeQuotedFields(benchmark::State& state) {
    const std::string reply = "4 'J8 SDI Router' 'Camera 12 left' 17 '' 'Studio A, desk 3' 0";
    for (auto _ : state) {
        const decodeVRIXString decoded(reply.c_str(), '\'');
        benchmark::DoNotOptimize(decoded.count);
    }
}
BENCHMARK(DecodeQuotedFields);

// Long replies of space-separated numbers; past 32 tokens the rest of the text is not walked.
void DecodeNumberList(benchmark::State& state) {
    std::string reply;
    for (int i = 0; i < state.range(0); ++i) reply += std::to_string(i) + " ";
    for (auto _ : state) {
        const decodeVRIXString decoded(reply.c_str(), '\'');
        benchmark::DoNotOptimize(decoded.count);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(reply.size()));
}
BENCHMARK(DecodeNumberList)->Arg(8)->Arg(32)->Arg(1000);

// A host query text parsed into its record.
void ParseDottedCommand(benchmark::State& state) {
    for (auto _ : state) {
        const dottedCommandRecord record("status.video.level=on");
        benchmark::DoNotOptimize(record.value);
    }
}
BENCHMARK(ParseDottedCommand);

}  // namespace
