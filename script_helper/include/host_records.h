// The records a host passes to a script behind `data` (see vrix_client_callback.h). They are
// owned by the host; the script reads them only during the call, never writes into them and
// keeps no pointer into them.
//
// Integers are 32-bit signed. On the 32-bit form of the interface pointers are 32 bits wide too
// and the offsets below are fixed; the checks at the end of this file hold them there.
#pragma once

#include <cstddef>
#include <cstdint>

#include "dottedCommandRecord.h"

// Data of CB_ROUTER_REPORT: a router says which source now feeds one destination.
struct routerReportRecord {
    int32_t device;    // offset 0: the device number of the reporting router
    int32_t reserved;  // offset 4: host's own; the script does not read it
    int32_t index;     // offset 8: the destination number the report concerns
    int32_t value;     // offset 12: the source number now routed to that destination
    // Offset 16: the report's text, stored in the record itself and ended by NUL. The host
    // gives it as much room as it needs; the script reads nothing behind the NUL.
    char text[1];
};

// Data of CB_CONTROL_EVENT: the operator did something to a control.
struct controlEventRecord {
    int32_t reserved0;    // offset 0: host's own; not read by the script
    int32_t reserved1;    // offset 4: host's own; not read by the script
    const char* panel;    // offset 8: NUL-terminated panel id ("1" for the J8 panel)
    const char* control;  // offset 12: NUL-terminated control id, such as "Take"
    // Offset 16: the event's command and value (command "index", value "3"); never null. The
    // script reads only its `name` and `value`.
    const dottedCommandRecord* command;
};

#if defined(VRIX_CHECK_LAYOUT) || (UINTPTR_MAX == 0xFFFFFFFFu)
static_assert(sizeof(void*) == 4, "the fixed record layout is that of the 32-bit interface");
static_assert(offsetof(routerReportRecord, device) == 0, "routerReportRecord.device");
static_assert(offsetof(routerReportRecord, reserved) == 4, "routerReportRecord word at 4");
static_assert(offsetof(routerReportRecord, index) == 8, "routerReportRecord.index");
static_assert(offsetof(routerReportRecord, value) == 12, "routerReportRecord.value");
static_assert(offsetof(routerReportRecord, text) == 16, "routerReportRecord.text");
static_assert(offsetof(controlEventRecord, reserved0) == 0, "controlEventRecord word at 0");
static_assert(offsetof(controlEventRecord, reserved1) == 4, "controlEventRecord word at 4");
static_assert(offsetof(controlEventRecord, panel) == 8, "controlEventRecord.panel");
static_assert(offsetof(controlEventRecord, control) == 12, "controlEventRecord.control");
static_assert(offsetof(controlEventRecord, command) == 16, "controlEventRecord.command");
static_assert(sizeof(controlEventRecord) == 20, "controlEventRecord size");
#endif
