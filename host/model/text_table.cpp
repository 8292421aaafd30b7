/*
 * Lays out a table in two passes: it finds the widest cell of each column, then writes heading,
 * rule and rows through one helper. Widths count bytes, not characters.
 */
#include "model/text_table.h"

#include <algorithm>

namespace vrix_host {

void write_text_table(std::ostream& out, std::size_t indent, const std::vector<std::string>& heading,
                      const std::vector<std::vector<std::string>>& rows) {
    std::vector<std::size_t> width(heading.size());
    for (std::size_t i = 0; i < heading.size(); ++i) {
        width[i] = heading[i].size();
        for (const auto& row : rows) width[i] = std::max(width[i], row[i].size());
    }
    auto line = [&](const std::vector<std::string>& cells) {
        std::string text(indent, ' ');
        for (std::size_t i = 0; i < cells.size(); ++i) {
            text += cells[i];
            // In a column 7 wide, "text" is followed by 7 - 4 + 2 = 5 spaces. The last cell gets
            // no padding.
            if (i + 1 < cells.size()) text += std::string(width[i] - cells[i].size() + 2, ' ');
        }
        while (!text.empty() && text.back() == ' ') text.pop_back();
        out << text << "\n";
    };
    line(heading);
    std::vector<std::string> rule;
    for (std::size_t w : width) rule.push_back(std::string(w, '-'));
    line(rule);
    for (const auto& row : rows) line(row);
}

}  // namespace vrix_host
