// Take arming and flashing: "Take" is enabled and flashed for ten ticks of host timer 1 once both
// lists are chosen, and disabled in its high look when the flash ends or the selection breaks.
#include <cstdint>

#include "j8_xy.h"

namespace {

constexpr int32_t flashTimer = 1;
constexpr int32_t flashInterval = 1000;
constexpr int32_t flashTicks = 10;

}  // namespace

void j8_xy::updateTakeState() {
    if (sourceSelected && destSelected) {
        if (takeArmed) {
            // A restart from Flashing or Lapsed: back to the high look and stop the timer,
            // whether it still runs or not.
            textPut(texts.statesheet, takeHighState, texts.panel, texts.take);
            timerStop(flashTimer);
        }
        controlEnable(texts.panel, texts.take);
        takeArmed = true;
        flashCount = flashTicks;
        timerStart(flashTimer, flashInterval);
        takeTimerRunning = true;
        return;
    }
    disarmTake();
}

void j8_xy::disarmTake() {
    if (takeTimerRunning) {
        timerStop(flashTimer);
        takeTimerRunning = false;
    }
    if (takeArmed) {
        textPut(texts.statesheet, takeHighState, texts.panel, texts.take);
        controlDisable(texts.panel, texts.take);
        takeArmed = false;
    }
}

void j8_xy::timerEvent(int32_t id) {
    if (id != flashTimer) {
        // The panel runs no other timer: whatever it is, stop it.
        timerStop(id);
        return;
    }
    // Every tick of the flash timer counts, also one that arrives after the flash has ended;
    // the count then goes below 0. It is lowered modulo 2^32 so that even an endless stream of
    // late ticks cannot overflow it.
    flashCount = static_cast<int32_t>(static_cast<uint32_t>(flashCount) - 1u);
    if (flashCount % 2 != 0) {
        textPut(texts.statesheet, takeLowState, texts.panel, texts.take);
    } else {
        textPut(texts.statesheet, takeHighState, texts.panel, texts.take);
    }
    if (flashCount == 0) {
        // The flash has lapsed: the button stays armed but disabled in its high look.
        timerStop(flashTimer);
        controlDisable(texts.panel, texts.take);
        takeTimerRunning = false;
    }
}
