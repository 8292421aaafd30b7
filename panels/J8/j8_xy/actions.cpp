// The panel's actions: Take, Undo, Clear and the two level toggles.
#include <cstdint>

#include "j8_xy.h"

namespace {

const char* const panelId = "1";
constexpr int32_t flashTimer = 1;

}  // namespace

void j8_xy::take() {
    if (takeTimerRunning) {
        timerStop(flashTimer);
        takeTimerRunning = false;
    }
    textPut("statesheet", takeHighState, panelId, "Take");
    controlDisable(panelId, "Take");

    // The source package is looked up again, in case its entry changed since it was chosen;
    // the destinations are those of the last destination selection.
    vrix_string entry;
    routerName(packageXpts, 0, sourcePackage, entry);
    splitPackageEntry(entry, videoSource, audioSource);

    // Both levels are saved whatever the level flags: Undo decides by the flags of its own time.
    undoVideoSource = tallyOf(videoTally, videoDest);
    undoAudioSource = tallyOf(audioTally, audioDest);
    undoVideoDest = videoDest;
    undoAudioDest = audioDest;

    if (videoLevel && videoSource != 0 && videoDest != 0) {
        routerCrosspoint(sdiRouter, videoSource, videoDest, "", false);
    }
    if (audioLevel && audioSource != 0 && audioDest != 0) {
        routerCrosspoint(audioRouter, audioSource, audioDest, "", false);
    }

    // The tallies come back with the routers' reports. The selection stays set although both
    // lists are shown deselected.
    textPut("text=", panelId, "VidTally");
    textPut("text=", panelId, "AudTally");
    textPut("select=-1", panelId, "Sources");
    textPut("select=-1", panelId, "Destinations");

    controlEnable(panelId, "Undo");
    undoArmed = true;
}

void j8_xy::undo() {
    // Sent whether or not Undo is armed; the record of the last take is routed again.
    controlDisable(panelId, "Undo");
    undoArmed = false;
    if (videoLevel && undoVideoSource != 0 && undoVideoDest != 0) {
        routerCrosspoint(sdiRouter, undoVideoSource, undoVideoDest, "", false);
    }
    if (audioLevel && undoAudioSource != 0 && undoAudioDest != 0) {
        routerCrosspoint(audioRouter, undoAudioSource, undoAudioDest, "", false);
    }
}

void j8_xy::clear() {
    disarmUndo();
    disarmTake();
    if (sourceSelected) {
        textPut("select=-1", panelId, "Sources");
        sourceSelected = false;
    }
    if (destSelected) {
        textPut("select=-1", panelId, "Destinations");
        destSelected = false;
    }
    textPut("text=", panelId, "VidTally");
    textPut("text=", panelId, "AudTally");
}

void j8_xy::toggleLevel(bool& level, const vrix_string& control) {
    // Switching a level ends the chance to undo the last take.
    disarmUndo();
    level = !level;
    textPut("pixmap", level ? "/images/EnabledTick.png" : "/images/DisabledTick.png", panelId,
            control);
}
