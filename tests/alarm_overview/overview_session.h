// One alarm overview panel on a recording host that answers as a small panel does: three alarm
// controls "alm_a" ("Door"), "alm_b" (no text) and "alm_c" ("Smoke"), all quiet, until a test
// says otherwise; "PI" and "PS" are answered (kept replies). The panel's diagnostic lines are
// caught while the session lives.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "recording_host.h"
#include "vrix_debug_output.h"

namespace overview_test {

using commands = std::vector<std::string>;

// Command texts, as the panel and the relay send them.
std::string valueGet(const std::string& id);
std::string textGet(const std::string& id);
std::string pixmapPut(const std::string& id, const std::string& image);  // image: "raised" etc.
std::string alarmPut(const std::string& id, const std::string& action);
std::string valuePut(const std::string& id, const std::string& value);
std::string lastChange(const std::string& text);
std::string raisedCount(const std::string& text);
extern const char listAlarms[];

// The start-up commands when the three alarms read back as quiet.
commands quietStartup();
// Joins command lists.
commands seq(std::initializer_list<commands> parts);

class overview_session {
public:
    overview_session();
    // Destroys a panel that is still open, then checks the reply ledger.
    ~overview_session();
    overview_session(const overview_session&) = delete;
    overview_session& operator=(const overview_session&) = delete;

    // The host reads `reply` back for the "value" of `id` from now on; nullopt: no reply.
    void readsBack(const std::string& id, const std::optional<std::string>& reply);
    // Creates the panel with path "/panels" (or the given host and path); returns its commands.
    commands start();
    commands start(vrix_client_callback* host, const char* path);
    // A control event of panel "1" (or `panel`), a timer tick, the host destroying the panel.
    commands event(const std::string& control, const std::string& command, const char* panel = "1");
    commands tick(int32_t id);
    commands close();
    // A host query; its answer, handed back already (nullopt for null).
    std::optional<std::string> query(const char* text);

    vrix_test::recording_host host;
    vrix_client_callback* panel = nullptr;
    std::vector<std::string> debugLines;

private:
    static void receive(const char* text, void* context);
};

}  // namespace overview_test
