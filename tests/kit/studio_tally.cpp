/*
 * Shows the source on one router feed, with its state kept current by reports rather than by the
 * commands it sends. The constructor sets up the layout and, if the router is known, registers
 * before it polls. routerReport() stores the name that hostQuery() later returns, while "Mark"
 * reads the label back through the host.
 */
#include "studio_tally.h"

namespace {

const char* const panel = "1";

}  // namespace

studio_tally::studio_tally(vrix_client_callback* host, const char* path) : vrix_script_helper(host, path) {
    panelInit(panel, "Studio_tally.vrix_ui", "");
    getDevice("Studio Router", &router, nullptr);
    panelShow(panel, "Studio_tally.vrix_ui", "");
    if (router != 0) {
        routerRegister(router, transmission, transmission, false);
        // The poll's report shows what is on air now.
        routerPoll(router, transmission, transmission);
    }
}

void studio_tally::controlEvent(controlEventView& event) {
    if (event.panel() != "1") return;
    const vrix_string control = event.control();
    if (control == "Lamp") {
        lampOn = !lampOn;
        textPut("pixmap", lampOn ? "/images/lamp_on.png" : "/images/lamp_off.png", panel, "Lamp");
    } else if (control == "Mark") {
        // Read back from the panel what it shows, as the operator saw it.
        vrix_string shown;
        textGet("text", panel, "OnAir", shown);
        textPut("text", "Marked: " + shown, panel, "Marked");
    }
}

int32_t studio_tally::routerReport(routerReportView& report) {
    // Reports for other devices or destinations are ignored, so they cannot overwrite the stored
    // name.
    if (report.record->device != router || report.record->index != transmission) return 0;
    onAir = report.text();
    textPut("text", onAir, panel, "OnAir");
    return 0;
}

vrix_string studio_tally::hostQuery(hostQueryView& query) {
    if (query.command() == "onair") return onAir;
    return vrix_string();
}

void studio_tally::timerEvent(int32_t id) { timerStop(id); }
