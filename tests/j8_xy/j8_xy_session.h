// One J8 X-Y panel on a recording host, driven by short action lines so that a test reads like
// the operator's and the host's side of the behaviour.
//
// The host answers as a small facility does:
//   devices   "J8 SDI Router" 12, "J8 Audio Router" 13, "J8 Package Names" 14,
//             "J8 Package XPTS" 15; "PI" and "PS" answer "1"
//   source packages (RN 15 0 n)       1 "5,7"    2 "-,8"    3 "6,-"
//   destination packages (RN 15 1 n)  1 "20,21"  2 "30,31"  3 "-,-"
//   SDI sources (RN 12 0 n)           0 Black, 5 Cam 5, 6 Cam 6, 9 Cam 9
//   audio sources (RN 13 0 n)         0 Silence, 4 Mic 4, 7 Mic 7, 8 Mic 8
//   SDI destinations (RN 12 1 n)      20 Mon 20, 30 Mon 30
//   audio destinations (RN 13 1 n)    21 Spk 21, 31 Spk 31
// Every other command gets no reply.
//
// Action lines:
//   start [path=TEXT | null-path | null-host]   create the panel (path "/panels" by default)
//   CONTROL COMMAND                             control event of panel 1, e.g. "Sources index=3"
//   panel=ID CONTROL COMMAND                    control event of another panel (ID may be empty)
//   tick ID                                     timer notification
//   report DEVICE INDEX VALUE TEXT              router report; TEXT runs to the end of the line
//   query [TEXT]                                host query (no TEXT: a null query text); the
//                                               answer must be null
//   close                                       the host destroys the panel
//   answer COMMAND => REPLY                     the host answers COMMAND with REPLY from now on
//   silence COMMAND                             the host gives COMMAND no reply from now on
// An action that needs the panel before any "start" first makes a plain start whose commands
// are not checked.
//
// The shared sequences below are initialised before main; build scenario tables inside
// functions (as ValuesIn arguments), never as namespace-scope objects of another file.
#pragma once

#include <initializer_list>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "recording_host.h"
#include "script_library.h"

namespace j8_test {

struct step {
    std::string action;
    std::vector<std::string> commands;  // every command the host receives, in order
};

struct scenario {
    const char* name;  // a test name: letters, digits and '_'
    std::vector<step> steps;
};

// Shows a scenario by its name in test output.
inline void PrintTo(const scenario& s, std::ostream* out) { *out << s.name; }

// Names a scenario in the test list.
struct scenario_name {
    std::string operator()(const testing::TestParamInfo<scenario>& info) const {
        return info.param.name;
    }
};

// The built panel library, opened once.
const vrix_test::script_library& panelLibrary();

class panel_session {
public:
    panel_session();
    // Destroys a panel that is still open, then checks that every reply was handed back.
    ~panel_session();
    panel_session(const panel_session&) = delete;
    panel_session& operator=(const panel_session&) = delete;

    // Runs the steps in order, checking each step's commands and the reply ledger after it.
    void run(const std::vector<step>& steps);
    // Performs one action line and returns the commands it made the panel send.
    std::vector<std::string> act(const std::string& action);

    vrix_test::recording_host host;
    vrix_client_callback* panel = nullptr;
    bool started = false;
};

// Joins command lists: the expected commands of one step are often several known sequences.
std::vector<std::string> seq(std::initializer_list<std::vector<std::string>> parts);

// Sequences that many scenarios share.
extern const std::vector<std::string> startup;        // the twelve start-up commands
extern const std::vector<std::string> chooseSource1;  // "Sources index=1", Undo not armed
extern const std::vector<std::string> chooseDest1;    // "Destinations index=1", no tallies yet
extern const std::vector<std::string> chooseDest2;    // "Destinations index=2", no tallies yet
extern const std::vector<std::string> arm;            // enable and start the flash
extern const std::vector<std::string> rearm;          // high look, stop, enable, start
extern const std::vector<std::string> emptyAll;       // destination deselection's twelve labels
extern const std::string high;                        // the Take button's high look
extern const std::string low;                         // its low look

}  // namespace j8_test
