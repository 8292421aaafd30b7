// Fuzz target: the panel layout reader (JSON with comments). Any text gives a layout or one
// input_error naming a line of the text, never a crash, a hang or deep recursion. A layout read
// has unique panel and control ids, rows only on lists, and first statesheets and pixmaps that
// are the panel's own. Images are not looked for on disk here.
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>

#include "fuzz_check.h"
#include "model/input_error.h"
#include "model/layout.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vrix_host;
    using vrix_fuzz::check;
    const std::string text = vrix_fuzz::text_of(data, size);
    layout read;
    try {
        read = parse_layout(text, "l.ui", {});
    } catch (const input_error& error) {
        std::size_t lines = 1;
        for (char c : text) lines += c == '\n';
        check(error.line() >= 0 && static_cast<std::size_t>(error.line()) <= lines, "an error names a line of the text");
        check(error.file() == "l.ui", "an error names the file");
        return 0;
    }
    std::set<std::string> panels;
    for (const panel_definition& p : read.panels) {
        check(panels.insert(p.id).second && read.find(p.id) == &p, "panel ids are unique");
        std::set<std::string> controls;
        for (const control_definition& c : p.controls) {
            check(!c.id.empty() && controls.insert(c.id).second && p.find(c.id) == &c, "control ids are unique");
            check(c.type == control_type::list || (c.rows.empty() && !c.rows_from), "only lists have rows");
            check(c.statesheet.empty() || p.statesheets.count(c.statesheet) == 1, "a statesheet is the panel's");
            check(c.pixmap.empty() || p.has_image(c.pixmap), "a pixmap is an image of the panel");
            if (c.rows_from) check(c.rows_from->kind == 0 || c.rows_from->kind == 1, "rows of kind 0 or 1");
            // Where the control is can be found again, as a later error needs it.
            check(line_of(*read.source, c.where) >= 1, "a control's line is found");
        }
    }
    return 0;
}
