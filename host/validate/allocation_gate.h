// The program's global allocation functions, replaced so that the validator can see the
// script's allocations and make one of them fail. A panel script library loaded into this
// program binds to them (ELF libraries take the program's operator new); a Windows DLL has its
// own, so there the gate is not in force and the checks that need it are skipped.
//
// The gate counts only the script's own work: allocations made while the script has control
// and not inside one of its calls of the host, whose bookkeeping must always succeed so that a
// failure is the script's to deal with. The observer of a script_session tells it
// who has control. Off (the default) it only passes each call on to malloc and free.
//
// One thread: the gate is used by the thread that runs the script.
#pragma once

#include <cstddef>

namespace vrix_host::validate::allocation_gate {

// Whether the script's allocations go through the gate in this program.
bool in_force();

// Who has control; the session's observer calls these. `entry_function`: the call is
// load_vrix_client_script.
void script_begins(bool entry_function = false);
void script_ends();
void host_begins();
void host_ends();

// From now on, each allocation of the script is counted and its block tracked until it is
// freed; allocation number `fail_at` (1 for the first, 0 for none) throws std::bad_alloc.
// `entry_only`: only the allocations of load_vrix_client_script itself.
void arm(long fail_at = 0, bool entry_only = false);
// Counts and fails no further allocations; blocks already tracked stay tracked until freed.
void disarm();
// The script's allocations since arm().
long allocations();
// The tracked blocks not yet freed.
std::size_t live_blocks();
// Whether more blocks were live at once than the gate can track (live_blocks() is then low).
bool overflowed();
// Forgets every tracked block.
void forget();

}  // namespace vrix_host::validate::allocation_gate
