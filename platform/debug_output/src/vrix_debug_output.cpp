// The stand-in for the operating system's debugger output on platforms without one.
#include "vrix_debug_output.h"

#include <cstdio>
#include <cstring>
#include <mutex>

namespace {

// The receiver and its context change together, so they are read and written as one pair
// under the lock; the receiver itself is called outside it, so that it may write again.
struct receiver_slot {
    vrix_debug_output_receiver receiver = nullptr;
    void* context = nullptr;
};

std::mutex slotLock;
receiver_slot slot;

receiver_slot currentSlot() {
    std::lock_guard<std::mutex> hold(slotLock);
    return slot;
}

}  // namespace

extern "C" void OutputDebugStringA(const char* text) {
    if (text == nullptr) return;
    const receiver_slot target = currentSlot();
    if (target.receiver != nullptr) {
        target.receiver(text, target.context);
        return;
    }
    // Byte for byte: fwrite adds nothing, and the flush keeps the text in order with whatever
    // else reaches the same descriptor.
    std::fwrite(text, 1, std::strlen(text), stderr);
    std::fflush(stderr);
}

extern "C" void vrix_set_debug_output_receiver(vrix_debug_output_receiver receiver,
                                               void* context) {
    std::lock_guard<std::mutex> hold(slotLock);
    slot.receiver = receiver;
    slot.context = receiver != nullptr ? context : nullptr;
}
