// The error for a file the host reads (scenario, facility, layout) that holds something it
// cannot use. It names the file, the line and what was expected there.
#pragma once

#include <stdexcept>
#include <string>

namespace vrix_host {

class input_error : public std::runtime_error {
public:
    // `line` 0 means the problem belongs to the file as a whole (it cannot be opened, say).
    input_error(std::string file, int line, std::string message);

    const std::string& file() const { return file_; }
    int line() const { return line_; }
    // The message without the "file:line: " in front.
    const std::string& message() const { return message_; }

private:
    std::string file_;
    int line_;
    std::string message_;
};

}  // namespace vrix_host
