// The one interface between a panel script and its host runtime. Both sides implement it and
// each calls the other's `callback` with a reason code and a data pointer; every exchange is
// one synchronous call whose result is the answer.
//
// This header is the whole contract a host needs: the reason codes, who calls with each, what
// `data` holds and who owns every buffer that crosses. The records behind `data` are in
// host_records.h and dottedCommandRecord.h.
#pragma once

#include <cstdint>

// Reason codes. The comments say who is called, what `data` is and what the result is.
//
// CB_COMMAND: the host is called by the script. `data` is a NUL-terminated command text owned
//   by the script and valid only during the call (the host copies what it keeps). Result: the
//   host's reply text (NUL-terminated, owned by the host) or null for no reply. The script
//   hands a reply back with CB_RELEASE only where it reads the reply's text.
constexpr int32_t CB_COMMAND = 0;
// CB_ROUTER_REPORT: the script is called by the host. `data` points at a routerReportRecord
//   owned by the host, valid during the call. Result: null.
constexpr int32_t CB_ROUTER_REPORT = 1;
// CB_CONTROL_EVENT: the script is called by the host. `data` points at a controlEventRecord
//   owned by the host, valid during the call. Result: null.
constexpr int32_t CB_CONTROL_EVENT = 2;
// CB_HOST_QUERY: the script is called by the host. `data` is a NUL-terminated query text in
//   the dotted-command form (name.part.part=value), owned by the host, valid during the call;
//   it may be null. Result: null for an empty answer, otherwise a fresh buffer of exactly
//   length + 1 bytes holding the answer and its NUL. That buffer is the script's: the host
//   hands it back exactly once with CB_RELEASE on the script and never frees it itself.
constexpr int32_t CB_HOST_QUERY = 3;
// CB_TIMER: the script is called by the host. `data` is not a pointer but the timer id carried
//   in the pointer value. Result: null.
constexpr int32_t CB_TIMER = 4;
// CB_RELEASE: called on the side that made a buffer, by the side that received it. `data` is a
//   reply (script to host) or an answer buffer (host to script) returned earlier, or null,
//   which does nothing. Result: null; ignored.
constexpr int32_t CB_RELEASE = 5;
// CB_EVENT6: the script is called by the host. `data` is a pointer handed on to the script's
//   event6 handler. Result: null.
constexpr int32_t CB_EVENT6 = 6;
// CB_EVENT7: the script is called by the host. `data` carries an integer value handed on to
//   the script's event7 handler. Result: null.
constexpr int32_t CB_EVENT7 = 7;
// Every other reason, 0 included when it reaches the script, is answered with null.

// Slot 0 is the virtual destructor, slot 1 `callback`. The host's object and every script
// object implement it. Neither side lets an exception cross `callback`.
class vrix_client_callback {
public:
    virtual ~vrix_client_callback() {}
    virtual void* callback(void* data, int32_t reason) = 0;
};
