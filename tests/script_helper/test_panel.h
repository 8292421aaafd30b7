// A panel script for the helper's own tests: it records every handler call the dispatcher
// makes, answers host queries with a text the test sets, and throws from the handler it is
// told to. Everything else it takes from vrix_script_helper unchanged.
#pragma once

#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "vrix_script_helper.h"

namespace vrix_test {

inline std::string text(const vrix_string& value) { return static_cast<const char*>(value); }

inline std::string pointerText(const void* p) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%p", p);
    return buffer;
}

class test_panel final : public vrix_script_helper {
public:
    test_panel(vrix_client_callback* host, const char* path) : vrix_script_helper(host, path) {}

    void controlEvent(controlEventView& event) override {
        lastRecord = event.record;
        calls.push_back("controlEvent(" + text(event.panel()) + ", " + text(event.control()) +
                        ", " + text(event.command()) + ", " + text(event.value()) + ")");
        throwIf("controlEvent");
    }
    int32_t routerReport(routerReportView& report) override {
        lastRecord = report.record;
        calls.push_back("routerReport(" + std::to_string(report.record->device) + ", " +
                        std::to_string(report.record->index) + ", " +
                        std::to_string(report.record->value) + ", " + text(report.text()) + ")");
        throwIf("routerReport");
        return 1;  // ignored by the dispatcher
    }
    vrix_string hostQuery(hostQueryView& query) override {
        lastRecord = query.record;
        calls.push_back("hostQuery(" + text(query.command()) + ", " + text(query.value()) + ")");
        throwIf("hostQuery");
        return vrix_string(answer.c_str());
    }
    void timerEvent(int32_t id) override {
        calls.push_back("timerEvent(" + std::to_string(id) + ")");
        throwIf("timerEvent");
    }
    void event6(event6View& view) override {
        lastRecord = view.record;
        calls.push_back("event6(" + pointerText(view.record) + ")");
        throwIf("event6");
        vrix_script_helper::event6(view);
    }
    void event7(int32_t& value) override {
        calls.push_back("event7(" + std::to_string(value) + ")");
        throwIf("event7");
        vrix_script_helper::event7(value);
    }

    std::vector<std::string> calls;  // every handler call, in order
    const void* lastRecord = nullptr;  // the record the last view held
    std::string answer;              // what hostQuery returns
    std::string throwFrom;           // the handler that throws, after recording its call

private:
    void throwIf(const char* handler) const {
        if (throwFrom == handler) throw std::runtime_error(std::string(handler) + " failed");
    }
};

}  // namespace vrix_test
