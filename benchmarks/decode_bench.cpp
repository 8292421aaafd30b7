// Decoding host replies with decodeVRIXString, and the dotted-command record a host query is
// parsed into: one copy of the text and one walk over it, whatever the length.
//
// DecodeAgainstCopyAndScan prints the ratio of decodeVRIXString on a reply of 200 characters
// and 20 tokens to its bound, one heap copy of the reply and one scan of it to string views
// (goal <= 1.3), after a check that both find the same tokens (side_by_side.h).

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "decodeVRIXString.h"
#include "dottedCommandRecord.h"
#include "side_by_side.h"

namespace {

// The bound of a decoding: the same tokens as string views into one heap copy of the text,
// found in one scan with the C library's own searches (strcspn for the end of a field outside
// quotes, memchr for a closing quote). Nothing is written into the copy.
class copied_views {
public:
    copied_views(const char* text, char quote) {
        const std::size_t length = std::strlen(text);
        copy_ = new char[length + 1];
        std::memcpy(copy_, text, length + 1);
        if (length == 0) return;

        const char delimiters[] = {' ', quote, '\0'};
        const char* at = copy_;
        const char* const end = copy_ + length;
        count = 1;
        tokens[0] = std::string_view(copy_, std::strcspn(copy_, delimiters));
        at += tokens[0].size();
        // `at` is on a delimiter outside quotes, or at the end.
        while (at < end) {
            if (*at == quote) {
                // A quoted field: a token from behind the opening quote to the closing one.
                const char* start = at + 1;
                if (start == end) break;
                const void* closing = std::memchr(start, quote, static_cast<std::size_t>(end - start));
                const char* stop = closing != nullptr ? static_cast<const char*>(closing) : end;
                if (count == decodeVRIXString::maxTokens) break;
                tokens[count++] = std::string_view(start, static_cast<std::size_t>(stop - start));
                at = stop == end ? end : stop + 1;
                if (at == end || *at == ' ' || *at == quote) continue;
            } else {
                ++at;  // a space
                if (at == end || *at == ' ' || *at == quote) continue;
            }
            // An ordinary character behind a delimiter starts a field.
            if (count == decodeVRIXString::maxTokens) break;
            const std::size_t size = std::strcspn(at, delimiters);
            tokens[count++] = std::string_view(at, size);
            at += size;
        }
    }
    ~copied_views() { delete[] copy_; }
    copied_views(const copied_views&) = delete;
    copied_views& operator=(const copied_views&) = delete;

    std::string_view tokens[decodeVRIXString::maxTokens];
    int count = 0;

private:
    char* copy_;
};

// A reply of exactly 200 characters and 20 tokens: numbers and quoted names with spaces in
// them, as a host lists devices.
std::string twentyTokenReply() {
    std::string reply;
    for (int i = 0; i < 10; ++i) {
        reply += std::to_string(100 + i) + " 'Cam " + std::string(1, static_cast<char>('A' + i)) + " " +
                 std::to_string(i) + "' ";
    }
    reply.pop_back();
    // Lengthens the last name to make 200 characters.
    reply.insert(reply.size() - 1, std::string(200 - reply.size(), 'x'));
    return reply;
}

void DecodeAgainstCopyAndScan(benchmark::State& state) {
    const std::string reply = twentyTokenReply();
    {
        const decodeVRIXString decoded(reply.c_str(), '\'');
        const copied_views bound(reply.c_str(), '\'');
        std::vector<std::string> ours(decoded.tokens, decoded.tokens + decoded.count);
        std::vector<std::string> theirs(bound.tokens, bound.tokens + bound.count);
        if (!vrix_bench::sameOutput(state, ours, theirs)) return;
        if (reply.size() != 200 || ours.size() != 20) {
            state.SkipWithError("the reply is not 200 characters of 20 tokens");
            return;
        }
    }
    vrix_bench::measureSideBySide(
        state, 64, 1.3,
        [&] {
            const decodeVRIXString decoded(reply.c_str(), '\'');
            benchmark::DoNotOptimize(decoded.tokens[decoded.count - 1]);
        },
        [&] {
            const copied_views bound(reply.c_str(), '\'');
            benchmark::DoNotOptimize(bound.tokens[bound.count - 1]);
        });
}
BENCHMARK(DecodeAgainstCopyAndScan);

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
