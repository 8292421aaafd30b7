// The fixed texts of the J8 panel's commands: the panel id, the control ids, the property
// names and the ready assignments. The panel builds them once, with itself, so that no command
// makes a value of them again; every one is short enough to live inside its value, off the heap.
#pragma once

#include "vrix_string.h"

struct j8_xy_texts {
    // The one panel every command names.
    const vrix_string panel = "1";
    const vrix_string layoutFile = "J8_xy.vrix_ui";
    const vrix_string none = "";  // the empty extra argument of "PI", "PS" and "RC"

    // Lists and buttons.
    const vrix_string sources = "Sources";
    const vrix_string destinations = "Destinations";
    const vrix_string take = "Take";
    const vrix_string undo = "Undo";
    const vrix_string videoLevel = "videolevel";
    const vrix_string audioLevel = "audiolevel";

    // Labels of the source package.
    const vrix_string newVidTally = "NewVidTally";
    const vrix_string newVidTallyNo = "NewVidTallyNo";
    const vrix_string newAudTally = "NewAudTally";
    const vrix_string newAudTallyNo = "NewAudTallyNo";
    // Labels of the destination package and what it carries now.
    const vrix_string vidTally = "VidTally";
    const vrix_string vidTallyNo = "VidTallyNo";
    const vrix_string audTally = "AudTally";
    const vrix_string audTallyNo = "AudTallyNo";
    const vrix_string vidDest = "VidDest";
    const vrix_string vidDestNo = "VidDestNo";
    const vrix_string audDest = "AudDest";
    const vrix_string audDestNo = "AudDestNo";

    // Properties, their values and ready assignments.
    const vrix_string text = "text";
    const vrix_string statesheet = "statesheet";
    const vrix_string pixmap = "pixmap";
    const vrix_string emptyText = "text=";
    const vrix_string deselect = "select=-1";
    const vrix_string enabledTick = "/images/EnabledTick.png";
    const vrix_string disabledTick = "/images/DisabledTick.png";
};
