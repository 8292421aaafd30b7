/*
 * Turns a step's trace events into the few facts its expectations ask for. begin() picks out the
 * expectations that belong to the step and sets which trace kinds are wanted, record() marks
 * matches as events arrive, and sent(), warned() and commands() read the result until the next
 * begin() wipes it. The watchers hold pointers into the scenario's steps, so those must stay in
 * place meanwhile.
 */
#include "scenario/step_record.h"

#include <variant>

namespace vrix_host::scenario {

bool acts(const action& what) {
    return !is_expectation(what) && !std::holds_alternative<note_step>(what) && !std::holds_alternative<show_step>(what);
}

bool step_record::begin(std::span<const step> following) {
    sent_.clear();
    warned_.clear();
    keep_commands_ = false;
    command_count_ = 0;
    // The commands of a long step are not kept in memory beyond it.
    if (kept_.capacity() > (1u << 20)) {
        kept_ = std::string();
        ends_ = std::vector<std::size_t>();
    }
    kept_.clear();
    ends_.clear();
    for (const step& s : following) {
        // An expectation past the next acting step belongs to that step: of `expect sent`, a note,
        // a `wait` and `expect warning`, only the `expect sent` is taken.
        if (acts(s.what)) break;
        if (std::holds_alternative<expect_sent>(s.what)) sent_.push_back({&s, false});
        if (std::holds_alternative<expect_warning>(s.what)) warned_.push_back({&s, false});
        if (std::holds_alternative<expect_commands>(s.what)) keep_commands_ = true;
    }
    // Most steps have no expectation on their commands: the host then need not hand them on.
    const trace_kinds wanted = trace_kind_bit(trace_kind::warning) |
                               (keep_commands_ || !sent_.empty() ? trace_kind_bit(trace_kind::command) : 0);
    if (wanted == kinds()) return false;
    set_kinds(wanted);
    return true;
}

void step_record::record(const trace_event& event) {
    if (event.kind == trace_kind::command) {
        ++command_count_;
        // The count goes up first, so command number maxKeptCommands is still kept, in agreement
        // with all_kept().
        if (keep_commands_ && command_count_ <= maxKeptCommands) {
            kept_ += event.text;
            ends_.push_back(kept_.size());
        }
        for (watcher& w : sent_) {
            if (!w.met) w.met = std::get<expect_sent>(w.expectation->what).command.matches(event.text);
        }
    } else if (event.kind == trace_kind::warning) {
        for (watcher& w : warned_) {
            if (!w.met) w.met = event.text.find(std::get<expect_warning>(w.expectation->what).fragment) != std::string::npos;
        }
    }
}

const step_record::watcher* step_record::find(const std::vector<watcher>& in, const step& expectation) const {
    for (const watcher& w : in) {
        // Steps are told apart by address: a copy of an expectation is not found and reads as
        // unmatched.
        if (w.expectation == &expectation) return &w;
    }
    return nullptr;
}

bool step_record::sent(const step& expectation) const {
    const watcher* w = find(sent_, expectation);
    return w != nullptr && w->met;
}

bool step_record::warned(const step& expectation) const {
    const watcher* w = find(warned_, expectation);
    return w != nullptr && w->met;
}

std::vector<std::string> step_record::commands() const {
    std::vector<std::string> out;
    out.reserve(ends_.size());
    std::size_t from = 0;
    for (std::size_t end : ends_) {
        // Commands "AB" and "CDE" give kept_ "ABCDE" and ends_ {2, 5}, cut here into 0 to 2 and 2
        // to 5.
        out.emplace_back(kept_, from, end - from);
        from = end;
    }
    return out;
}

}  // namespace vrix_host::scenario
