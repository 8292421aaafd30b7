// vrix_script_helper: construction, the closing notice on destruction, the dispatcher and the
// two ways every command operation talks to the host.
#include "vrix_script_helper.h"

#include <cstring>

#include "dottedCommandRecord.h"
#include "host_records.h"

namespace {

// CB_TIMER and CB_EVENT7 carry an integer in the pointer itself.
int32_t integerIn(void* data) { return static_cast<int32_t>(reinterpret_cast<intptr_t>(data)); }

// A control event goes to the panel's handler, unless the alarm relay is on and takes it.
void controlEventSteps(vrix_script_helper& script, const controlEventRecord& record) {
    controlEventView event{&record};
    if (!script.alarmRelay) {
        script.controlEvent(event);
        return;
    }
    // The relay does not look at the panel id.
    const vrix_string control = event.control();
    if (control == "ActionAll" && event.command() == "alarm") {
        script.alarmAction(event.value());
    } else if (control == "AckAll") {
        script.alarmAction(vrix_string(4, 0, 0, 10));  // whatever the command
    } else {
        script.controlEvent(event);
    }
}

// Parses the query text into a record of the script's own, asks the panel, and copies a
// non-empty answer into a fresh buffer of exactly length + 1 bytes for the host. The record
// and the answer are locals, so both are released on every way out.
void* hostQuerySteps(vrix_script_helper& script, const char* text) {
    const dottedCommandRecord record(text);
    hostQueryView query{&record};
    const vrix_string answer = script.hostQuery(query);
    const uint32_t length = answer.length();
    if (length == 0) return nullptr;
    char* buffer = new char[length + 1];
    std::memcpy(buffer, static_cast<const char*>(answer), length + 1);
    return buffer;
}

}  // namespace

vrix_script_helper::vrix_script_helper(vrix_client_callback* hostCallback, const char* pathText)
    : host(hostCallback), path(pathText), alarmRelay(false) {}

// Base destructors run after the panel's own, so "AS" is the last command a script sends.
vrix_script_helper::~vrix_script_helper() { closeNotice(); }

void* vrix_script_helper::callback(void* data, int32_t reason) {
    // Nothing may cross into the host: an exception from a handler (exhausted memory, say) ends
    // this notification with null. Every temporary of a step is a local, released on the way.
    try {
        switch (reason) {
        case CB_ROUTER_REPORT: {
            // A record is never null on a sound host; a null one reaches no handler.
            if (data == nullptr) break;
            routerReportView report{static_cast<const routerReportRecord*>(data)};
            routerReport(report);  // the result is not used
            break;
        }
        case CB_CONTROL_EVENT: {
            if (data == nullptr) break;
            const controlEventRecord& record = *static_cast<const controlEventRecord*>(data);
            if (record.command != nullptr) {
                controlEventSteps(*this, record);
                break;
            }
            // An event without its command record reads as an empty command and value; the
            // host's record is not written, a copy of it points at an empty record instead.
            const dottedCommandRecord noCommand(nullptr);
            controlEventRecord copy = record;
            copy.command = &noCommand;
            controlEventSteps(*this, copy);
            break;
        }
        case CB_HOST_QUERY:
            return hostQuerySteps(*this, static_cast<const char*>(data));
        case CB_TIMER:
            timerEvent(integerIn(data));
            break;
        case CB_RELEASE:
            // Every non-null pointer the host hands back is one of this script's answer
            // buffers; deleting null does nothing.
            delete[] static_cast<char*>(data);
            break;
        case CB_EVENT6: {
            event6View view{data};
            event6(view);
            break;
        }
        case CB_EVENT7: {
            int32_t value = integerIn(data);
            event7(value);
            break;
        }
        default:
            // CB_COMMAND and every reason outside 1 to 7: nothing.
            break;
        }
    } catch (...) {
        return nullptr;
    }
    return nullptr;
}

void vrix_script_helper::event7(int32_t&) {}

void vrix_script_helper::event6(event6View&) {}

void* vrix_script_helper::send(const char* text) {
    if (host == nullptr) return nullptr;
    // The host only reads the text, during the call; the interface passes it as void*.
    return host->callback(const_cast<char*>(text), CB_COMMAND);
}

void vrix_script_helper::release(void* reply) {
    if (host == nullptr) return;
    host->callback(reply, CB_RELEASE);
}
