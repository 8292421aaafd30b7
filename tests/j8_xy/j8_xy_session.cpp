/*
 * Drives one panel through action lines and compares what it sends with the expected lists. The
 * first word of an action picks what act() does: change the host's replies, create or delete the
 * panel, or deliver an event to it. run() then checks the commands that this step alone produced,
 * followed by the host's own list of problems. The constants at the end are command sequences that
 * scenarios combine with seq().
 */
#include "j8_xy_session.h"

#include <cstdlib>
#include <sstream>

namespace j8_test {
namespace {

std::string joined(const std::vector<std::string>& commands) {
    std::string text;
    for (const std::string& command : commands) text += command + "\n";
    return text;
}

void answerFacility(vrix_test::recording_host& host) {
    host.answer("SD 'J8 SDI Router'", "12 0");
    host.answer("SD 'J8 Audio Router'", "13 0");
    host.answer("SD 'J8 Package Names'", "14 0");
    host.answer("SD 'J8 Package XPTS'", "15 0");
    // These two prefix rules match whatever layout path follows. An exact rule for the same
    // command still wins, which is how a scenario silences a single PI or PS.
    host.answerPrefix("PI ", "1");
    host.answerPrefix("PS ", "1");
    const struct {
        const char* command;
        const char* reply;
    } table[] = {
        {"RN 15 0 1", "5,7"},      {"RN 15 0 2", "-,8"},      {"RN 15 0 3", "6,-"},
        {"RN 15 1 1", "20,21"},    {"RN 15 1 2", "30,31"},    {"RN 15 1 3", "-,-"},
        {"RN 12 0 0", "Black"},    {"RN 12 0 5", "Cam 5"},    {"RN 12 0 6", "Cam 6"},
        {"RN 12 0 9", "Cam 9"},    {"RN 13 0 0", "Silence"},  {"RN 13 0 4", "Mic 4"},
        {"RN 13 0 7", "Mic 7"},    {"RN 13 0 8", "Mic 8"},    {"RN 12 1 20", "Mon 20"},
        {"RN 12 1 30", "Mon 30"},  {"RN 13 1 21", "Spk 21"},  {"RN 13 1 31", "Spk 31"},
    };
    for (const auto& entry : table) host.answer(entry.command, entry.reply);
}

// Splits off the first word of `line`; `line` keeps the rest after one space.
std::string word(std::string& line) {
    const std::size_t space = line.find(' ');
    std::string first = line.substr(0, space);
    line = space == std::string::npos ? std::string() : line.substr(space + 1);
    return first;
}

int32_t number(const std::string& text, const std::string& action) {
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    // For empty text strtol leaves `end` on the terminating NUL, so emptiness needs its own test.
    // The failure is not fatal: the part that was parsed is returned and the action goes on.
    if (text.empty() || *end != '\0') {
        ADD_FAILURE() << "action '" << action << "': '" << text << "' is not a number";
    }
    return static_cast<int32_t>(value);
}

}  // namespace

const vrix_test::script_library& panelLibrary() {
    static const vrix_test::script_library library(J8_XY_LIBRARY);
    return library;
}

std::vector<std::string> seq(std::initializer_list<std::vector<std::string>> parts) {
    std::vector<std::string> all;
    for (const std::vector<std::string>& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

panel_session::panel_session() { answerFacility(host); }

panel_session::~panel_session() {
    // Deleting the panel makes it send to `host`, so this must happen here, before the member
    // `host` is itself destroyed. The check for replies still held comes after it, to cover the
    // shut-down as well.
    if (panel != nullptr) delete panel;
    for (const std::string& problem : host.problems(true)) ADD_FAILURE() << problem;
}

void panel_session::run(const std::vector<step>& steps) {
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const step& s = steps[i];
        SCOPED_TRACE("step " + std::to_string(i + 1) + ": " + s.action);
        const std::vector<std::string> sent = act(s.action);
        EXPECT_EQ(joined(s.commands), joined(sent)) << "commands after '" << s.action << "'";
        // With true, problems() also lists replies still held, so the panel has to hand each one
        // back before its step ends. Reading does not clear the list: a recorded problem shows
        // again at later steps, and the first step that shows it is where it arose.
        for (const std::string& problem : host.problems(true)) {
            ADD_FAILURE() << "after '" << s.action << "': " << problem;
        }
    }
}

std::vector<std::string> panel_session::act(const std::string& action) {
    std::string rest = action;
    const std::string verb = word(rest);
    if (verb == "start") {
        const vrix_test::script_library& library = panelLibrary();
        if (!library.loaded()) {
            ADD_FAILURE() << library.error();
            return {};
        }
        if (panel != nullptr) ADD_FAILURE() << "'start' twice in one scenario";
        // Stays set after `close`, so a later event fails with "without a panel" instead of
        // quietly creating a second one.
        started = true;
        if (rest == "null-host") {
            panel = library.create(nullptr, "/panels");
        } else if (rest == "null-path") {
            panel = library.create(&host, nullptr);
        } else if (rest.rfind("path=", 0) == 0) {
            // The temporary string lives only until create() returns, so a panel must not keep
            // this pointer. An action ending in "path=" passes an empty text, which is a different
            // case from the null path above.
            panel = library.create(&host, rest.substr(5).c_str());
        } else {
            panel = library.create(&host, "/panels");
        }
        if (panel == nullptr) ADD_FAILURE() << "load_vrix_client_script returned null";
        return host.takeCommands();
    }
    if (verb == "answer") {
        const std::size_t arrow = rest.find(" => ");
        host.answer(rest.substr(0, arrow), rest.substr(arrow + 4));
        return host.takeCommands();
    }
    if (verb == "silence") {
        host.silence(rest);
        return host.takeCommands();
    }
    // `answer` and `silence` have returned before this point, so a scenario can change the replies
    // that the implicit start will meet.
    if (!started) {
        act("start");
        host.takeCommands();
    }
    if (panel == nullptr) {
        ADD_FAILURE() << "action '" << action << "' without a panel";
        return {};
    }
    if (verb == "tick") {
        vrix_test::sendTimer(*panel, number(rest, action));
    } else if (verb == "report") {
        // Each word() call shortens `rest`, so the three numbers are read in separate statements;
        // inside one argument list their order would be unspecified. "12 20 5 Cam 5" gives 12, 20
        // and 5 and leaves "Cam 5" as the text.
        const int32_t device = number(word(rest), action);
        const int32_t index = number(word(rest), action);
        const int32_t value = number(word(rest), action);
        vrix_test::sendRouterReport(*panel, device, index, value, rest.c_str());
    } else if (verb == "query") {
        // "query" alone sends a null pointer, while "query " with a trailing space sends an empty
        // text. Both leave `rest` empty, so the whole action is compared.
        const vrix_test::query_answer answer =
            vrix_test::sendHostQuery(*panel, action == "query" ? nullptr : rest.c_str());
        EXPECT_TRUE(answer.null) << "the panel answered '" << answer.text << "' to '" << action
                                 << "'";
    } else if (verb == "close") {
        delete panel;
        panel = nullptr;
    } else if (verb.rfind("panel=", 0) == 0) {
        const std::string panelId = verb.substr(6);
        const std::string control = word(rest);
        vrix_test::sendControlEvent(*panel, panelId.c_str(), control.c_str(), rest.c_str());
    } else {
        vrix_test::sendControlEvent(*panel, "1", verb.c_str(), rest.c_str());
    }
    return host.takeCommands();
}

const std::vector<std::string> startup = {
    "PI '1' '/panels/J8_xy.vrix_ui'",
    "SD 'J8 SDI Router'",
    "SD 'J8 Audio Router'",
    "SD 'J8 Package Names'",
    "SD 'J8 Package XPTS'",
    "PS '1' '/panels/J8_xy.vrix_ui'",
    "CD '1' 'Take'",
    "CD '1' 'Undo'",
    "RR 12 1 64",
    "RR 13 1 64",
    "RP 12 1 64",
    "RP 13 1 64",
};

const std::vector<std::string> chooseSource1 = {
    "RN 15 0 1",
    "RN 12 0 5",
    "RN 13 0 7",
    "TP 'text=Cam 5' '1' 'NewVidTally'",
    "TP 'text=5' '1' 'NewVidTallyNo'",
    "TP 'text=Mic 7' '1' 'NewAudTally'",
    "TP 'text=7' '1' 'NewAudTallyNo'",
};

// Package 1 answers "20,21": SDI destination 20 and audio destination 21. With no tally reported
// yet, both source lookups use number 0, which the host names "Black" and "Silence".
const std::vector<std::string> chooseDest1 = {
    "RN 15 1 1",
    "RN 12 0 0",
    "TP 'text=Black' '1' 'VidTally'",
    "TP 'text=0' '1' 'VidTallyNo'",
    "RN 13 0 0",
    "TP 'text=Silence' '1' 'AudTally'",
    "TP 'text=0' '1' 'AudTallyNo'",
    "RN 13 1 21",
    "TP 'text=21' '1' 'AudDestNo'",
    "TP 'text=Spk 21' '1' 'AudDest'",
    "RN 12 1 20",
    "TP 'text=Mon 20' '1' 'VidDest'",
    "TP 'text=20' '1' 'VidDestNo'",
};

const std::vector<std::string> chooseDest2 = {
    "RN 15 1 2",
    "RN 12 0 0",
    "TP 'text=Black' '1' 'VidTally'",
    "TP 'text=0' '1' 'VidTallyNo'",
    "RN 13 0 0",
    "TP 'text=Silence' '1' 'AudTally'",
    "TP 'text=0' '1' 'AudTallyNo'",
    "RN 13 1 31",
    "TP 'text=31' '1' 'AudDestNo'",
    "TP 'text=Spk 31' '1' 'AudDest'",
    "RN 12 1 30",
    "TP 'text=Mon 30' '1' 'VidDest'",
    "TP 'text=30' '1' 'VidDestNo'",
};

const std::vector<std::string> arm = {"CE '1' 'Take'", "ET 1 1000"};

const std::string high = "TP 'statesheet=QX_TakeHigh' '1' 'Take'";
const std::string low = "TP 'statesheet=QX_TakeLow' '1' 'Take'";

// Copies `high`, so it must stay below it: objects in one file are initialised from top to bottom.
const std::vector<std::string> rearm = {high, "ET 1", "CE '1' 'Take'", "ET 1 1000"};

const std::vector<std::string> emptyAll = {
    "TP 'text=' '1' 'VidTally'",      "TP 'text=' '1' 'AudTally'",
    "TP 'text=' '1' 'VidTallyNo'",    "TP 'text=' '1' 'AudTallyNo'",
    "TP 'text=' '1' 'NewVidTally'",   "TP 'text=' '1' 'NewAudTally'",
    "TP 'text=' '1' 'NewVidTallyNo'", "TP 'text=' '1' 'NewAudTallyNo'",
    "TP 'text=' '1' 'AudDest'",       "TP 'text=' '1' 'VidDest'",
    "TP 'text=' '1' 'AudDestNo'",     "TP 'text=' '1' 'VidDestNo'",
};

}  // namespace j8_test
