// What the expectations after a step need to know of it, gathered while the step runs, so that
// a run keeps no more than that, however long: whether each `expect sent` and `expect not-sent`
// pattern matched a command, whether each `expect warning` fragment was in a warning, and the
// commands themselves only when an `expect commands` follows (up to maxKeptCommands).
//
// The runner calls begin() at the start of every step that acts (and once before the script
// is loaded), and adds the record to the host's trace sinks. The record wants the commands
// only while an expectation after the step needs them; when begin() says that this changed,
// the runner has the fanout it added the record to read its kinds again.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "model/trace.h"
#include "scenario/scenario.h"

namespace vrix_host::scenario {

// The steps whose expectations check a step: those after it up to the next step that acts
// (expectations, notes and tables do not).
bool acts(const action& what);

class step_record final : public trace_sink {
public:
    // The most commands of one step kept for an `expect commands`.
    static constexpr std::size_t maxKeptCommands = 1000000;

    step_record() : trace_sink(trace_kind_bit(trace_kind::warning)) {}

    // A step begins; `following` are the scenario's steps after it. True when the kinds the
    // record wants changed.
    [[nodiscard]] bool begin(std::span<const step> following);
    void record(const trace_event& event) override;

    // For an `expect sent` or `expect not-sent` given to begin: whether a command matched.
    bool sent(const step& expectation) const;
    // For an `expect warning` given to begin: whether a warning contained its fragment.
    bool warned(const step& expectation) const;
    // The commands of the step, when an `expect commands` follows it.
    std::vector<std::string> commands() const;
    // How many commands the step sent, kept or not.
    std::size_t command_count() const { return command_count_; }
    // False when the step sent more than maxKeptCommands: commands() holds only the first.
    bool all_kept() const { return command_count_ <= maxKeptCommands; }

private:
    struct watcher {
        const step* expectation = nullptr;
        bool met = false;
    };

    const watcher* find(const std::vector<watcher>& in, const step& expectation) const;

    std::vector<watcher> sent_;
    std::vector<watcher> warned_;
    bool keep_commands_ = false;
    std::size_t command_count_ = 0;
    std::string kept_;               // the kept commands, one after another
    std::vector<std::size_t> ends_;  // where each kept command ends in kept_
};

}  // namespace vrix_host::scenario
