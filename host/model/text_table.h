// Rows of cells in aligned columns, for the host's tables (the final panel, the crosspoints
// that changed): a heading, a rule of dashes, then the rows; columns two spaces apart, no
// spaces at the end of a line.
#pragma once

#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

namespace vrix_host {

// Every row has as many cells as `heading`; each line starts with `indent` spaces.
void write_text_table(std::ostream& out, std::size_t indent, const std::vector<std::string>& heading,
                      const std::vector<std::vector<std::string>>& rows);

}  // namespace vrix_host
