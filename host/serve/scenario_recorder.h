// Records a session as a scenario (docs/scenarios.md) that `vrix_host run` plays with the same
// outcome: the operator's actions, the crosspoints and alarm states set from outside and the
// time that passed between them, each followed by expectations of what the panel and the
// routers showed after it (the properties and crosspoints that the step changed). Runs on the
// host's thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "model/emulated_host.h"
#include "model/facility.h"
#include "serve/panel_look.h"

namespace vrix_host::serve {

// The directives of the recorded scenario: the library, facility and layout folder that the
// session was given, as absolute paths; none for the defaults that `vrix_host run` uses too.
struct recorded_directives {
    std::optional<std::filesystem::path> library;
    std::optional<std::filesystem::path> facility;
    std::optional<std::filesystem::path> layout_dir;
};

class scenario_recorder {
public:
    explicit scenario_recorder(recorded_directives directives) : directives_(std::move(directives)) {}

    // After the load: what start-up changed, measured against the layout's first values and the
    // crosspoints of the facility file (`as_loaded`, before the script ran).
    void start(const emulated_host& host, const facility& as_loaded);
    // Before a step, and after the clock was stepped: the time that passed since the last
    // step, as a wait, and what it changed.
    void catch_up(const emulated_host& host);
    // After ticks of the running clock: a wait, when they changed what the panel shows (the
    // flashing Take, say), so that each look the operator saw is expected in its turn.
    void ticked(const emulated_host& host);
    // After a step that was carried out: its line, then what it changed. `panel` is the panel
    // of the step's control, if it has one.
    void step(const std::string& line, const emulated_host& host, const std::string& panel = "");
    // A note for the reader of the scenario (one line).
    void note(const std::string& text);

    std::string text() const;
    // Actions, routes and waits recorded so far.
    std::size_t steps() const { return steps_; }

private:
    void expectations(const emulated_host& host);
    void on_panel(const std::string& panel);

    recorded_directives directives_;
    std::vector<std::string> lines_;
    host_look last_;
    int64_t time_ = 0;
    std::size_t steps_ = 0;
    std::string panel_ = "1";
};

// Words of the scenario language, for the lines of recorded steps.
namespace scenario_words {

// A text in double quotes, with \" \\ \n \t escaped.
std::string quoted_text(const std::string& text);
// A control id or a statesheet name as a bare word when it can be one, else quoted.
std::string word(const std::string& text);
// Entry `number` (from 1) of `names` by its name when that names it alone, else by number.
std::string entry(const std::vector<std::string>& names, int32_t number);
// A router by name when no other device has it, else by number.
std::string router(const facility& devices, const device& router);

std::string pick(const std::string& list, const std::vector<std::string>& rows, int32_t row);
// A menu's entry is its text, also one that looks like a number.
std::string choose(const std::string& menu, const std::string& entry);
std::string set(const std::string& alarm, int32_t value);
std::string route(const facility& devices, const device& router, int32_t source, int32_t destination);

}  // namespace scenario_words

}  // namespace vrix_host::serve
