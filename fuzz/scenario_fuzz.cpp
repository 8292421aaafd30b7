// Fuzz target: the scenario reader, with the expectation matchers and the name check. Any text
// gives steps or one input_error naming a line of the text. The command patterns read are
// matched against a few commands and against each other's texts; when an "expect commands"
// list does not match, its diff, read back as a scenario, must expect exactly what was sent.
// The names of the steps are resolved against the J8 panel and the default facility.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "model/input_error.h"
#include "scenario/command_match.h"
#include "scenario/scenario_check.h"
#include "scenario/scenario_parser.h"

namespace {

using namespace vrix_host;
using namespace vrix_host::scenario;
using vrix_fuzz::check;

struct prototype {
    facility devices = load_facility(J8_FACILITY);
    panel_model panels;
    prototype() { panels.load("1", J8_LAYOUT, devices); }
};

const std::vector<std::string> some_commands = {
    "ET 1", "TP 'text=CAM 1' '1' 'VidTally'", "RN 11 0 3", "CD '1' 'Take'", "", "TP 'text=a*b' '1' '*'",
};

// The diff's lines without their marks, the unsent expected lines dropped, as a block.
void check_diff_reads_back(const std::vector<command_pattern>& wanted, const std::vector<std::string>& sent) {
    std::string block = "expect commands\n";
    for (const std::string& line : commands_diff(wanted, sent)) {
        check(line.size() >= 2 && (line[0] == ' ' || line[0] == '-' || line[0] == '+') && line[1] == ' ',
              "every diff line has a mark");
        if (line[0] != '-') block += line.substr(2) + "\n";
    }
    block += "end\n";
    scenario_file again;
    try {
        again = parse_scenario(block, "diff.scenario", ".");
    } catch (const input_error&) {
        check(false, "the diff's lines read as a scenario");
    }
    check(again.steps.size() == 1, "the diff reads as one expectation");
    const auto* commands = std::get_if<expect_commands>(&again.steps[0].what);
    check(commands != nullptr && commands_match(commands->commands, sent), "the diff expects what was sent");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const prototype start;
    const std::string text = vrix_fuzz::text_of(data, size);
    scenario_file read;
    try {
        read = parse_scenario(text, "f.scenario", ".");
    } catch (const input_error& error) {
        std::size_t lines = 1;
        for (char c : text) lines += c == '\n';
        check(error.line() >= 0 && static_cast<std::size_t>(error.line()) <= lines, "an error names a line of the text");
        return 0;
    }

    std::vector<command_pattern> patterns;
    std::vector<std::string> texts = some_commands;
    for (const step& s : read.steps) {
        if (const auto* e = std::get_if<expect_sent>(&s.what)) {
            patterns.push_back(e->command);
        } else if (const auto* e = std::get_if<expect_commands>(&s.what)) {
            patterns.insert(patterns.end(), e->commands.begin(), e->commands.end());
            // Against the commands given, and against the exact texts of its own lines.
            std::vector<std::string> own;
            for (const command_pattern& p : e->commands) {
                if (p.how == command_pattern::kind::exact) own.push_back(p.text);
            }
            const std::vector<std::string>* lists[] = {&some_commands, &own};
            for (const std::vector<std::string>* sent : lists) {
                if (!commands_match(e->commands, *sent)) check_diff_reads_back(e->commands, *sent);
            }
        }
    }
    for (const command_pattern& p : patterns) {
        if (p.how == command_pattern::kind::exact) texts.push_back(p.text);
    }
    for (const command_pattern& p : patterns) {
        for (const std::string& command : texts) {
            const bool matched = p.matches(command);
            if (p.how == command_pattern::kind::exact) check(matched == (command == p.text), "exact is equality");
            if (p.how == command_pattern::kind::like && p.text.find('*') == std::string::npos) {
                check(matched == (command == p.text), "a pattern without '*' is equality");
            }
        }
        if (p.how == command_pattern::kind::like) {
            // A pattern matches the text it makes with every '*' left out.
            std::string bare;
            for (char c : p.text) {
                if (c != '*') bare += c;
            }
            check(p.matches(bare), "a pattern matches itself without its stars");
        }
    }

    std::ostringstream problems;
    check_names(read, scenario_names(start.panels, start.devices, "is not in J8_xy.vrix_ui"), problems);
    return 0;
}
