#include "validate/allocation_gate.h"

#include <cstdint>
#include <cstdlib>
#include <new>

namespace vrix_host::validate::allocation_gate {

namespace {

// The tracked blocks: an open-addressing table of fixed size, so that keeping it never
// allocates. Linear probing; a removal shifts the entries after it back.
constexpr std::size_t tableSize = 1 << 16;
constexpr std::size_t maxLive = tableSize / 2;
void* table[tableSize];
std::size_t live = 0;
bool full = false;

int scriptDepth = 0;  // calls of the script under way
int hostDepth = 0;    // calls of the host from inside them
int entryDepth = 0;   // of which load_vrix_client_script
bool armed = false;
bool entryOnly = false;
long count = 0;
long failAt = 0;

std::size_t slot_of(const void* block) {
    auto value = reinterpret_cast<std::uintptr_t>(block);
    value ^= value >> 17;
    value *= 0x9E3779B97F4A7C15ull & UINTPTR_MAX;
    return static_cast<std::size_t>(value >> 7) & (tableSize - 1);
}

void track(void* block) {
    if (live >= maxLive) {
        full = true;
        return;
    }
    std::size_t i = slot_of(block);
    while (table[i] != nullptr) i = (i + 1) & (tableSize - 1);
    table[i] = block;
    ++live;
}

void untrack(void* block) {
    if (live == 0) return;
    std::size_t i = slot_of(block);
    while (table[i] != nullptr && table[i] != block) i = (i + 1) & (tableSize - 1);
    if (table[i] == nullptr) return;
    table[i] = nullptr;
    --live;
    // Shift back the entries of the run after the hole that belong before it.
    std::size_t hole = i;
    for (std::size_t j = (i + 1) & (tableSize - 1); table[j] != nullptr; j = (j + 1) & (tableSize - 1)) {
        const std::size_t home = slot_of(table[j]);
        const bool between = hole <= j ? (home > hole && home <= j) : (home > hole || home <= j);
        if (!between) {
            table[hole] = table[j];
            table[j] = nullptr;
            hole = j;
        }
    }
}

}  // namespace

void* allocate(std::size_t size);
void deallocate(void* block);

void* allocate(std::size_t size) {
    const bool script = armed && scriptDepth > 0 && hostDepth == 0 && (!entryOnly || entryDepth > 0);
    if (script && ++count == failAt) throw std::bad_alloc();
    void* block = std::malloc(size != 0 ? size : 1);
    if (block == nullptr) throw std::bad_alloc();
    if (script) track(block);
    return block;
}

void deallocate(void* block) {
    if (block == nullptr) return;
    untrack(block);
    std::free(block);
}

#if defined(_WIN32)
bool in_force() { return false; }
#else
bool in_force() { return true; }
#endif

// Calls of the script do not nest: the host calls it only from its own work.
void script_begins(bool entry_function) {
    ++scriptDepth;
    if (entry_function) ++entryDepth;
}
void script_ends() {
    if (scriptDepth > 0) --scriptDepth;
    if (scriptDepth == 0) entryDepth = 0;
}
void host_begins() { ++hostDepth; }
void host_ends() {
    if (hostDepth > 0) --hostDepth;
}

void arm(long fail_at, bool entry_only) {
    armed = true;
    entryOnly = entry_only;
    count = 0;
    failAt = fail_at;
}

void disarm() {
    armed = false;
    failAt = 0;
}

long allocations() { return count; }
std::size_t live_blocks() { return live; }
bool overflowed() { return full; }

void forget() {
    for (void*& entry : table) entry = nullptr;
    live = 0;
    full = false;
}

}  // namespace vrix_host::validate::allocation_gate

#if !defined(_WIN32)
// The replaced allocation functions. The aligned forms are left as they are: they allocate and
// free with each other.
namespace gate = vrix_host::validate::allocation_gate;

void* operator new(std::size_t size) { return gate::allocate(size); }
void* operator new[](std::size_t size) { return gate::allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return gate::allocate(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return gate::allocate(size);
    } catch (...) {
        return nullptr;
    }
}
void operator delete(void* block) noexcept { gate::deallocate(block); }
void operator delete[](void* block) noexcept { gate::deallocate(block); }
void operator delete(void* block, std::size_t) noexcept { gate::deallocate(block); }
void operator delete[](void* block, std::size_t) noexcept { gate::deallocate(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { gate::deallocate(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { gate::deallocate(block); }
#endif
