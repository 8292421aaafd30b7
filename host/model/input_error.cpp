/*
 * Builds the text that what() returns, as "file:line: message", without the line part when the
 * line is 0 or less.
 */
#include "model/input_error.h"

#include <utility>

namespace vrix_host {

namespace {

std::string composed(const std::string& file, int line, const std::string& message) {
    if (line > 0) return file + ":" + std::to_string(line) + ": " + message;
    return file + ": " + message;
}

}  // namespace

// The base is initialised first, so composed() reads the arguments before they are moved into the
// members.
input_error::input_error(std::string file, int line, std::string message)
    : std::runtime_error(composed(file, line, message)),
      file_(std::move(file)),
      line_(line),
      message_(std::move(message)) {}

}  // namespace vrix_host
