// The words for what a supervised child was doing and how it ended, from its status board:
// what a front end prints when a script crashed or hung.
#pragma once

#include <chrono>
#include <string>

#include "supervisor/status_board.h"
#include "supervisor/supervised_child.h"

namespace vrix_host::supervisor {

// The call of the script on the board: "the timer tick of timer 1", "the control event
// 1/Sources index=3", "the router report of device 11 destination 2 (source 3 'CAM 3')",
// "the host query 'return.all'", "load_vrix_client_script", "the script's destructor"; the
// empty text when the board is idle.
std::string describe_call(const status_board& board);

// How the child ended, in a sentence without a full stop:
//   "the script crashed (SIGSEGV) during the timer tick of timer 1 at 1000 ms, demo.scenario:12"
//   "the script hung (no return within 10 s) during load_vrix_client_script at 0 ms"
//   "the host crashed (SIGABRT) outside the script's calls at 5000 ms, demo.scenario:14"
//   "the run took longer than 60 s and was stopped at 2000 ms, demo.scenario:3"
// followed, when the script had sent a command in that call, by "; the last command it sent:
// 'TP ...'". An exit is "the run ended with status N".
std::string describe_ending(const child_outcome& outcome);

// "10 s", "0.5 s", "250 ms"
std::string duration_text(std::chrono::milliseconds duration);

}  // namespace vrix_host::supervisor
