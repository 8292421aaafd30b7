/*
 * Reads a file in blocks of 64 KiB into one string, turning each kind of failure into an
 * input_error. Binary mode keeps the bytes as they are, line ends included.
 */
#include "model/text_file.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <system_error>

#include "model/input_error.h"

namespace vrix_host {

std::string read_text_file(const std::filesystem::path& path, const std::string& noun) {
    std::error_code ignored;
    // An ifstream opens a directory without complaint on some systems and then reads nothing:
    // say what it is before trying.
    if (std::filesystem::is_directory(path, ignored)) {
        throw input_error(path.string(), 0, "cannot read " + noun + ": it is a directory");
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) throw input_error(path.string(), 0, "cannot open " + noun);
    std::string text;
    char block[1 << 16];
    for (;;) {
        // Cleared before each read so that a reason reported below cannot be left over from an
        // earlier call.
        errno = 0;
        in.read(block, sizeof block);
        // The last block is usually short and sets eof, so its bytes are added before the flags
        // are looked at.
        text.append(block, static_cast<std::size_t>(in.gcount()));
        if (in.bad()) {
            const int reason = errno;
            throw input_error(path.string(), 0,
                              "cannot read " + noun + ": " +
                                  (reason != 0 ? std::string(std::strerror(reason)) : std::string("the read failed")));
        }
        if (in.eof()) break;
    }
    return text;
}

}  // namespace vrix_host
