// Reading a whole file that the host was given (a scenario, a facility, a layout) into memory,
// with the stream checked: a directory, a file that cannot be opened and a read that fails
// part way are each an input_error naming the file, never an empty text.
#pragma once

#include <filesystem>
#include <string>

namespace vrix_host {

// The bytes of the file at `path`. `noun` names the file in messages ("the scenario file"):
// "cannot open NOUN", "cannot read NOUN: it is a directory", "cannot read NOUN: REASON".
// Messages name the file as `path` shows it. Called by the readers of each file kind.
std::string read_text_file(const std::filesystem::path& path, const std::string& noun);

}  // namespace vrix_host
