// Package selection and tally display: the "Sources" and "Destinations" lists, the Undo disarm
// step they share with the actions, and the router reports that keep the tally tables.
#include <cstdint>
#include <initializer_list>

#include "j8_xy.h"

namespace {

// The decimal text of a number, as the labels show it.
vrix_string number(int32_t value) { return vrix_string(value, 0, 0, 10); }

}  // namespace

void j8_xy::splitPackageEntry(const vrix_string& entry, int32_t& video, int32_t& audio) {
    vrix_string videoPart;
    vrix_string audioPart;
    entry.split(',', videoPart, audioPart);
    video = videoPart == "-" ? 0 : videoPart.toInt();
    audio = audioPart == "-" ? 0 : audioPart.toInt();
}

int32_t j8_xy::tallyOf(const int32_t (&table)[lastDestination + 1], int32_t destination) {
    // A package entry may name any number; only 0 to 64 have a tally.
    if (destination < 0 || destination > lastDestination) return 0;
    return table[destination];
}

void j8_xy::disarmUndo() {
    if (!undoArmed) return;
    controlDisable(texts.panel, texts.undo);
    undoArmed = false;
}

void j8_xy::sourcesEvent(const controlEventView& event) {
    // Any event of the list, whatever its command, ends the chance to undo.
    disarmUndo();
    if (event.command() != "index") return;

    const vrix_string value = event.value();
    if (value == "-1") {
        // Deselection leaves the four source labels as they are.
        sourceSelected = false;
        sourcePackage = 0;
        videoSource = 0;
        audioSource = 0;
        updateTakeState();
        return;
    }
    sourceSelected = true;
    sourcePackage = value.toInt();

    vrix_string entry;
    routerName(packageXpts, 0, sourcePackage, entry);
    splitPackageEntry(entry, videoSource, audioSource);

    // Both names are asked for also when a number is 0; without a reply a name is empty.
    vrix_string videoName;
    routerName(sdiRouter, 0, videoSource, videoName);
    vrix_string audioName;
    routerName(audioRouter, 0, audioSource, audioName);

    textPut(texts.text, videoName, texts.panel, texts.newVidTally);
    textPut(texts.text, number(videoSource), texts.panel, texts.newVidTallyNo);
    textPut(texts.text, audioName, texts.panel, texts.newAudTally);
    textPut(texts.text, number(audioSource), texts.panel, texts.newAudTallyNo);
    updateTakeState();
}

void j8_xy::destinationsEvent(const controlEventView& event) {
    // Unlike "Sources", only an "index" event of this list disarms Undo.
    if (event.command() != "index") return;
    disarmUndo();

    const vrix_string value = event.value();
    if (value == "-1") {
        destSelected = false;
        destPackage = 0;
        videoDest = 0;
        audioDest = 0;
        // Every label of both packages is emptied, in the order the host expects.
        for (const vrix_string* label :
             {&texts.vidTally, &texts.audTally, &texts.vidTallyNo, &texts.audTallyNo,
              &texts.newVidTally, &texts.newAudTally, &texts.newVidTallyNo, &texts.newAudTallyNo,
              &texts.audDest, &texts.vidDest, &texts.audDestNo, &texts.vidDestNo}) {
            textPut(texts.emptyText, texts.panel, *label);
        }
        updateTakeState();
        return;
    }
    destSelected = true;
    destPackage = value.toInt();

    vrix_string entry;
    routerName(packageXpts, 1, destPackage, entry);
    splitPackageEntry(entry, videoDest, audioDest);

    // What the destinations carry now, from the tally tables.
    const int32_t videoTallySource = tallyOf(videoTally, videoDest);
    vrix_string videoTallyName;
    routerName(sdiRouter, 0, videoTallySource, videoTallyName);
    textPut(texts.text, videoTallyName, texts.panel, texts.vidTally);
    textPut(texts.text, number(videoTallySource), texts.panel, texts.vidTallyNo);

    const int32_t audioTallySource = tallyOf(audioTally, audioDest);
    vrix_string audioTallyName;
    routerName(audioRouter, 0, audioTallySource, audioTallyName);
    textPut(texts.text, audioTallyName, texts.panel, texts.audTally);
    textPut(texts.text, number(audioTallySource), texts.panel, texts.audTallyNo);

    // The audio destination's number goes out before its name, the video destination's name
    // before its number; the host sees them in exactly this order.
    vrix_string audioDestName;
    routerName(audioRouter, 1, audioDest, audioDestName);
    textPut(texts.text, number(audioDest), texts.panel, texts.audDestNo);
    textPut(texts.text, audioDestName, texts.panel, texts.audDest);

    vrix_string videoDestName;
    routerName(sdiRouter, 1, videoDest, videoDestName);
    textPut(texts.text, videoDestName, texts.panel, texts.vidDest);
    textPut(texts.text, number(videoDest), texts.panel, texts.vidDestNo);

    updateTakeState();
}

int32_t j8_xy::routerReport(routerReportView& report) {
    const int32_t device = report.record->device;
    const int32_t index = report.record->index;
    const int32_t value = report.record->value;

    // The panel registered for destinations 1 to 64 only. A report outside the tables is
    // ignored as a whole: nothing to store, and a label written from it would disagree with
    // what the next selection of that destination reads from the table.
    if (index < 0 || index > lastDestination) return 0;

    // Both tests run: when the two routers share a device number, one report feeds both.
    if (device == sdiRouter) {
        videoTally[index] = value;
        if (destSelected && index == videoDest) {
            textPut(texts.text, report.text(), texts.panel, texts.vidTally);
        }
    }
    if (device == audioRouter) {
        audioTally[index] = value;
        if (destSelected && index == audioDest) {
            textPut(texts.text, report.text(), texts.panel, texts.audTally);
        }
    }
    // "VidTallyNo" and "AudTallyNo" keep what the last destination selection wrote.
    return 0;
}
