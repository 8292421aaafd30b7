// The studio tally panel: shows the source that the studio router's transmission feed
// (destination 1 of "Studio Router") carries, kept current from the router's reports; a lamp
// toggle the operator switches on and off; and "Mark", which notes the source on air at that
// moment. Every command names panel "1", and only events of panel 1 are handled.
#pragma once

#include <cstdint>

#include "vrix_script_helper.h"
#include "vrix_string.h"

class studio_tally : public vrix_script_helper {
public:
    // Loads the layout, looks the router up, shows the panel, then registers for and polls the
    // transmission feed.
    studio_tally(vrix_client_callback* host, const char* path);

    // "Lamp" switches the lamp's image; "Mark" copies the on-air text into "Marked".
    void controlEvent(controlEventView& event) override;
    // A report of the transmission feed shows its source's name on "OnAir".
    int32_t routerReport(routerReportView& report) override;
    // The query "onair" is answered with the source on air; every other query with nothing.
    vrix_string hostQuery(hostQueryView& query) override;
    // The panel starts no timer; a tick of one stops it.
    void timerEvent(int32_t id) override;

private:
    static constexpr int32_t transmission = 1;  // the router destination of the feed

    int32_t router = 0;  // "Studio Router", 0 when the host does not know it
    bool lampOn = false;
    vrix_string onAir;   // the name of the source on the feed, as last reported
};
