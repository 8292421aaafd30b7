// A tiny panel script for testing the emulated host, written straight against the callback
// interface. It loads and shows "probe.vrix_ui" from its path, and then:
//   - a control event of control "send" sends the event's value as a command, hands the reply
//     back where a script reads it ("RN", "SD", "XI", "TG"), and shows the reply on "Reply";
//   - any other control event shows "panel/control/command/value" on "Event";
//   - a router report shows "device,index,value,text" on "Report";
//   - a timer tick shows "tick ID" on "Tick"; timer 9 stops itself on its first tick;
//   - a host query is answered "echo:" and the query text, except the query "empty" (null);
//   - a press of "Read" reads the name of source 1 of router 7 ("RN 7 0 1"), the way a panel
//     reads a reply in answer to an operator, and shows it on "Reply" (layouts made for the
//     validator have such a button).
// PROBE_FAULT picks one way to break the protocol, for the ledger's, the supervisor's and the
// validator's tests.
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <thread>

#include "dottedCommandRecord.h"
#include "host_records.h"
#include "vrix_client_callback.h"

#define PROBE_FAULT_NONE 0
#define PROBE_FAULT_DOUBLE_RELEASE 1   // hands a reply back twice
#define PROBE_FAULT_FOREIGN_RELEASE 2  // hands back a buffer of its own instead of the reply
#define PROBE_FAULT_RELEASE_KEPT 3     // hands back the reply to "PI"
#define PROBE_FAULT_HOLD_REPLY 4       // never hands a reply back
#define PROBE_FAULT_AFTER_CLOSE 5      // sends a command after "AS"
#define PROBE_FAULT_NO_CLOSE 6         // never sends "AS"
#define PROBE_FAULT_EMPTY_ANSWER 7     // answers a query with a buffer holding the empty text
#define PROBE_FAULT_ANSWER_IS_QUERY 8  // answers a query with the host's own query text
#define PROBE_FAULT_THROWS 9           // lets an exception out of callback
#define PROBE_FAULT_NULL_SCRIPT 10     // the entry function makes no script
#define PROBE_FAULT_CRASH_ON_TICK 11   // writes through a bad pointer on its first timer tick
#define PROBE_FAULT_HANG_IN_ENTRY 12   // never returns from the entry function (after "PI")
#define PROBE_FAULT_HANG_ON_PRESS 13   // never returns from the control event of a button press
#define PROBE_FAULT_HANG_IN_DESTRUCTOR 14  // never returns from its destructor (before "AS")
#define PROBE_FAULT_HANG_ON_QUERY 15   // never returns from a host query with an empty text
#define PROBE_FAULT_THROW_AT_START 16  // its constructor throws, out of the entry function
#define PROBE_FAULT_LEAK_REPLY 17      // keeps the first reply it reads, never handing it back
#define PROBE_FAULT_CRASH_ON_PRESS 18  // writes through a bad pointer on the control event of a button press

#ifndef PROBE_FAULT
#define PROBE_FAULT PROBE_FAULT_NONE
#endif

namespace {

[[maybe_unused]] void hang() {
    while (true) std::this_thread::sleep_for(std::chrono::seconds(1));
}

// A write through a pointer just above null, as through a member of a null object: a
// segmentation fault that no sanitizer reports on its own first.
[[maybe_unused]] void crash() {
    volatile std::uintptr_t address = 16;
    *reinterpret_cast<volatile int*>(address) = 1;
}

class probe_script final : public vrix_client_callback {
public:
    probe_script(vrix_client_callback* host, const char* path) : host_(host), path_(path ? path : "") {
        const std::string file = path_ + "/probe.vrix_ui";
        void* loaded = send("PI '1' '" + file + "'");
#if PROBE_FAULT == PROBE_FAULT_HANG_IN_ENTRY
        hang();
#endif
#if PROBE_FAULT == PROBE_FAULT_RELEASE_KEPT
        host_->callback(loaded, CB_RELEASE);
#else
        (void)loaded;
#endif
        send("PS '1' '" + file + "'");
#if PROBE_FAULT == PROBE_FAULT_THROW_AT_START
        std::free(foreign_);  // no destructor runs: what it would free goes now
        throw std::runtime_error("the probe gives up its start");
#endif
    }

    ~probe_script() override {
#if PROBE_FAULT == PROBE_FAULT_HANG_IN_DESTRUCTOR
        hang();
#endif
#if PROBE_FAULT != PROBE_FAULT_NO_CLOSE
        send("AS");
#endif
#if PROBE_FAULT == PROBE_FAULT_AFTER_CLOSE
        send("CD '1' 'Button'");
#endif
        std::free(foreign_);
    }

    void* callback(void* data, int32_t reason) override {
        switch (reason) {
        case CB_CONTROL_EVENT: event(*static_cast<const controlEventRecord*>(data)); return nullptr;
        case CB_ROUTER_REPORT: report(*static_cast<const routerReportRecord*>(data)); return nullptr;
        case CB_TIMER: tick(static_cast<int32_t>(reinterpret_cast<intptr_t>(data))); return nullptr;
        case CB_HOST_QUERY: return answer(static_cast<const char*>(data));
        case CB_RELEASE: std::free(data); return nullptr;
        default: return nullptr;
        }
    }

private:
    void* send(const std::string& text) { return host_->callback(const_cast<char*>(text.c_str()), CB_COMMAND); }

    void show(const std::string& control, const std::string& text) {
        send("TP 'text=" + text + "' '1' '" + control + "'");
    }

    void event(const controlEventRecord& record) {
        const std::string control = record.control;
        const std::string value = record.command->value;
#if PROBE_FAULT == PROBE_FAULT_THROWS
        if (control == "boom") throw std::runtime_error("boom");
#endif
        if (control == "Read") {
            exchange("RN 7 0 1");
            return;
        }
        if (control != "send") {
            show("Event", std::string(record.panel) + "/" + control + "/" + record.command->name + "/" + value);
#if PROBE_FAULT == PROBE_FAULT_HANG_ON_PRESS
            if (std::string(record.command->name) == "press") hang();
#endif
#if PROBE_FAULT == PROBE_FAULT_CRASH_ON_PRESS
            if (std::string(record.command->name) == "press") crash();
#endif
            return;
        }
        exchange(value);
    }

    // Sends `command`, hands the reply back where a script reads it and shows it on "Reply".
    void exchange(const std::string& value) {
        void* reply = send(value);
        const std::string text = reply ? static_cast<const char*>(reply) : "(null)";
        const std::string verb = value.substr(0, 2);
        if (verb == "RN" || verb == "SD" || verb == "XI" || verb == "TG") {
#if PROBE_FAULT == PROBE_FAULT_FOREIGN_RELEASE
            host_->callback(foreign_, CB_RELEASE);
#elif PROBE_FAULT == PROBE_FAULT_LEAK_REPLY
            if (reads_++ > 0) host_->callback(reply, CB_RELEASE);
#elif PROBE_FAULT != PROBE_FAULT_HOLD_REPLY
            host_->callback(reply, CB_RELEASE);
#endif
#if PROBE_FAULT == PROBE_FAULT_DOUBLE_RELEASE
            host_->callback(reply, CB_RELEASE);
#endif
        }
        show("Reply", text);
    }

    void report(const routerReportRecord& record) {
        show("Report", std::to_string(record.device) + "," + std::to_string(record.index) + "," +
                           std::to_string(record.value) + "," + record.text);
    }

    void tick(int32_t id) {
        show("Tick", "tick " + std::to_string(id));
#if PROBE_FAULT == PROBE_FAULT_CRASH_ON_TICK
        crash();
#endif
        if (id == 9) send("ET 9");
    }

    void* answer(const char* query) {
        const std::string text = query ? query : "";
#if PROBE_FAULT == PROBE_FAULT_HANG_ON_QUERY
        if (text.empty()) hang();
#endif
#if PROBE_FAULT == PROBE_FAULT_ANSWER_IS_QUERY
        return const_cast<char*>(query);
#elif PROBE_FAULT == PROBE_FAULT_EMPTY_ANSWER
        return std::calloc(1, 1);
#else
        if (text == "empty") return nullptr;
        const std::string answer = "echo:" + text;
        char* buffer = static_cast<char*>(std::malloc(answer.size() + 1));
        std::memcpy(buffer, answer.c_str(), answer.size() + 1);
        return buffer;
#endif
    }

    vrix_client_callback* host_;
    std::string path_;
    char* foreign_ = static_cast<char*>(std::calloc(16, 1));  // a buffer the host never gave
    [[maybe_unused]] int reads_ = 0;                          // replies read so far
};

}  // namespace

#if defined(_WIN32)
#define PROBE_EXPORT __declspec(dllexport)
#else
#define PROBE_EXPORT __attribute__((visibility("default")))
#endif

extern "C" PROBE_EXPORT vrix_client_callback* load_vrix_client_script(
    vrix_client_callback* host, const char* path) {
#if PROBE_FAULT == PROBE_FAULT_NULL_SCRIPT
    (void)host;
    (void)path;
    return nullptr;
#else
    return new probe_script(host, path);
#endif
}
