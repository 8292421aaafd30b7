/*
 * Copies bytes into the board's texts; the ranges must not overlap.
 */
#include "supervisor/status_board.h"

namespace vrix_host::supervisor {

void copy_to_board(char* to, const char* from, std::size_t count) {
    std::memcpy(to, from, count);
}

}  // namespace vrix_host::supervisor
