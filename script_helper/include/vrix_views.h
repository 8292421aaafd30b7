// Views: the small values the dispatcher makes for one handler call. Each holds the pointer to
// the record the host passed (for a host query, to the record the dispatcher built) and owns
// nothing. Accessors copy a text out of the record at the time of the call.
#pragma once

#include "host_records.h"
#include "vrix_string.h"

// Over the data of CB_ROUTER_REPORT. Handlers read `device`, `index` and `value` through
// `record`.
struct routerReportView {
    const routerReportRecord* record;
    vrix_string text() const { return vrix_string(record->text); }
};

// Over the data of CB_CONTROL_EVENT.
struct controlEventView {
    const controlEventRecord* record;
    vrix_string panel() const { return vrix_string(record->panel); }
    vrix_string control() const { return vrix_string(record->control); }
    vrix_string command() const { return vrix_string(record->command->name); }
    vrix_string value() const { return vrix_string(record->command->value); }
};

// Over the dotted-command record that the dispatcher built from a host query text.
struct hostQueryView {
    const dottedCommandRecord* record;
    vrix_string command() const { return vrix_string(record->name); }
    vrix_string value() const { return vrix_string(record->value); }
};

// Over the data of CB_EVENT6, whatever it is; no accessor.
struct event6View {
    void* record;
};
