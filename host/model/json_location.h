// Where a value is in a JSON file the host read, kept so that a reader can name the line of a
// value when it finds something wrong with it later, without recording lines for every value.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace vrix_host {

// One step from a value to a member of it: an index into an array or a key of an object.
struct json_step {
    bool is_index = false;
    std::size_t index = 0;
    std::string key;
};
// Where a value is: the steps from the root to it (none for the root).
using json_path = std::vector<json_step>;

// The text of a file, kept for finding lines when there is an error to report.
struct json_source {
    std::string file;  // the name shown in messages
    std::string text;
};

// The line (from 1) of the value at `where` in `source`; 0 when there is no such value.
// Reads the text again: meant for error messages, not for every value.
int line_of(const json_source& source, const json_path& where);

}  // namespace vrix_host
