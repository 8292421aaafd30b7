// The panel's actions: Take, Undo, Clear and the two level toggles.
#include <cstdint>

#include "j8_xy.h"

namespace {

constexpr int32_t flashTimer = 1;

}  // namespace

void j8_xy::take() {
    if (takeTimerRunning) {
        timerStop(flashTimer);
        takeTimerRunning = false;
    }
    textPut(texts.statesheet, takeHighState, texts.panel, texts.take);
    controlDisable(texts.panel, texts.take);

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
        routerCrosspoint(sdiRouter, videoSource, videoDest, texts.none, false);
    }
    if (audioLevel && audioSource != 0 && audioDest != 0) {
        routerCrosspoint(audioRouter, audioSource, audioDest, texts.none, false);
    }

    // The tallies come back with the routers' reports. The selection stays set although both
    // lists are shown deselected.
    textPut(texts.emptyText, texts.panel, texts.vidTally);
    textPut(texts.emptyText, texts.panel, texts.audTally);
    textPut(texts.deselect, texts.panel, texts.sources);
    textPut(texts.deselect, texts.panel, texts.destinations);

    controlEnable(texts.panel, texts.undo);
    undoArmed = true;
}

void j8_xy::undo() {
    // Sent whether or not Undo is armed; the record of the last take is routed again.
    controlDisable(texts.panel, texts.undo);
    undoArmed = false;
    if (videoLevel && undoVideoSource != 0 && undoVideoDest != 0) {
        routerCrosspoint(sdiRouter, undoVideoSource, undoVideoDest, texts.none, false);
    }
    if (audioLevel && undoAudioSource != 0 && undoAudioDest != 0) {
        routerCrosspoint(audioRouter, undoAudioSource, undoAudioDest, texts.none, false);
    }
}

void j8_xy::clear() {
    disarmUndo();
    disarmTake();
    if (sourceSelected) {
        textPut(texts.deselect, texts.panel, texts.sources);
        sourceSelected = false;
    }
    if (destSelected) {
        textPut(texts.deselect, texts.panel, texts.destinations);
        destSelected = false;
    }
    textPut(texts.emptyText, texts.panel, texts.vidTally);
    textPut(texts.emptyText, texts.panel, texts.audTally);
}

void j8_xy::toggleLevel(bool& level, const vrix_string& control) {
    // Switching a level ends the chance to undo the last take.
    disarmUndo();
    level = !level;
    textPut(texts.pixmap, level ? texts.enabledTick : texts.disabledTick, texts.panel, control);
}
