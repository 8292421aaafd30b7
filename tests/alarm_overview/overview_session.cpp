/*
 * Builds the command texts the tests compare with and drives one panel from the library at
 * ALARM_OVERVIEW_LIBRARY against the recording host. The constructor sets the default answers
 * before a panel exists, so a test can still change them ahead of start(). event(), tick() and
 * query() start a panel first when none is open. start(), event(), tick() and close() empty the
 * host's command record before they act, so the list they return holds only what that one step
 * made the panel send.
 */
#include "overview_session.h"

#include "script_library.h"

namespace overview_test {
namespace {

// Loaded at the first call and kept until the program ends, so all sessions share one load; a
// failed load is reported again by each start().
const vrix_test::script_library& library() {
    static const vrix_test::script_library loaded(ALARM_OVERVIEW_LIBRARY);
    return loaded;
}

}  // namespace

const char listAlarms[] = "XI '1' 'alm_'";

std::string valueGet(const std::string& id) { return "TG '1' '" + id + "' 'value'"; }
std::string textGet(const std::string& id) { return "TG '1' '" + id + "' 'text'"; }
// The image goes into the file name: pixmapPut("alm_a", "raised") gives TP
// 'pixmap=/images/alarm_raised.png' '1' 'alm_a'.
std::string pixmapPut(const std::string& id, const std::string& image) {
    return "TP 'pixmap=/images/alarm_" + image + ".png' '1' '" + id + "'";
}
std::string alarmPut(const std::string& id, const std::string& action) {
    return "TP 'alarm=" + action + "' '1' '" + id + "'";
}
std::string valuePut(const std::string& id, const std::string& value) {
    return "TP 'value=" + value + "' '1' '" + id + "'";
}
std::string lastChange(const std::string& text) { return "TP 'text=" + text + "' '1' 'LastChange'"; }
std::string raisedCount(const std::string& text) { return "TP 'text=" + text + "' '1' 'RaisedCount'"; }

// The order counts, because tests compare whole lists: text and value control by control, the
// images only after the last read, then the count and the timer.
commands quietStartup() {
    return {"PI '1' '/panels/alarm_overview.vrix_ui'",
            "PS '1' '/panels/alarm_overview.vrix_ui'",
            listAlarms,
            textGet("alm_a"),
            valueGet("alm_a"),
            textGet("alm_b"),
            valueGet("alm_b"),
            textGet("alm_c"),
            valueGet("alm_c"),
            pixmapPut("alm_a", "quiet"),
            pixmapPut("alm_b", "quiet"),
            pixmapPut("alm_c", "quiet"),
            raisedCount("No alarm raised"),
            "ET 1 1000"};
}

commands seq(std::initializer_list<commands> parts) {
    commands all;
    for (const commands& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

overview_session::overview_session() {
    // Registered before a panel is created, so that lines written during start-up are caught too.
    vrix_set_debug_output_receiver(&receive, this);
    host.answerPrefix("PI ", "1");
    host.answerPrefix("PS ", "1");
    host.answer(listAlarms, "alm_a,alm_b,alm_c");
    host.answer(textGet("alm_a"), "text=Door");
    host.answer(textGet("alm_b"), "text=");
    host.answer(textGet("alm_c"), "text=Smoke");
    for (const char* id : {"alm_a", "alm_b", "alm_c"}) readsBack(id, "value=0");
}

overview_session::~overview_session() {
    // The panel goes first: its destructor still sends commands, so the ledger can only be judged
    // afterwards.
    if (panel != nullptr) delete panel;
    vrix_set_debug_output_receiver(nullptr, nullptr);
    for (const std::string& problem : host.problems(true)) ADD_FAILURE() << problem;
}

void overview_session::receive(const char* text, void* context) {
    static_cast<overview_session*>(context)->debugLines.emplace_back(text);
}

void overview_session::readsBack(const std::string& id, const std::optional<std::string>& reply) {
    if (reply) {
        host.answer(valueGet(id), *reply);
    } else {
        host.silence(valueGet(id));
    }
}

commands overview_session::start() { return start(&host, "/panels"); }

commands overview_session::start(vrix_client_callback* on, const char* path) {
    if (!library().loaded()) {
        ADD_FAILURE() << library().error();
        return {};
    }
    host.takeCommands();
    panel = library().create(on, path);
    if (panel == nullptr) ADD_FAILURE() << "load_vrix_client_script returned null";
    return host.takeCommands();
}

commands overview_session::event(const std::string& control, const std::string& command, const char* panelId) {
    if (panel == nullptr) start();
    // Drops the start-up commands when the line above has just started the panel.
    host.takeCommands();
    vrix_test::sendControlEvent(*panel, panelId, control.c_str(), command.c_str());
    return host.takeCommands();
}

commands overview_session::tick(int32_t id) {
    if (panel == nullptr) start();
    host.takeCommands();
    vrix_test::sendTimer(*panel, id);
    return host.takeCommands();
}

commands overview_session::close() {
    host.takeCommands();
    delete panel;
    // Keeps the session's destructor from deleting the panel again.
    panel = nullptr;
    return host.takeCommands();
}

std::optional<std::string> overview_session::query(const char* text) {
    if (panel == nullptr) start();
    const vrix_test::query_answer answer = vrix_test::sendHostQuery(*panel, text);
    if (answer.null) return std::nullopt;
    return answer.text;
}

}  // namespace overview_test
