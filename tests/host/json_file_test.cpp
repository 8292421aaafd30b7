// The JSON reader under the facility and layout files: the line of a value found only when an
// error names it, refusing nesting beyond the limit, and files that are no files.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "host_test_support.h"
#include "model/facility.h"
#include "model/input_error.h"
#include "model/json_file.h"
#include "model/layout.h"
#include "scenario/scenario_parser.h"

namespace vrix_host {
namespace {

// Checks which line an error names, how deep a text may nest and what is said of paths that cannot
// be read. error_of runs a read and returns the message of the input_error it throws, or
// "(accepted)", so each expectation is one comparison of strings; an exception of another type
// passes through and fails the test. index and key build the steps of a path, which line_of
// follows through the document's source text.
std::string error_of(const auto& read) {
    try {
        read();
    } catch (const input_error& error) {
        return error.what();
    }
    return "(accepted)";
}

// A step is either an index or a key; the field it does not use stays empty or 0.
json_step index(std::size_t i) { return {true, i, {}}; }
json_step key(const char* k) { return {false, 0, k}; }

TEST(json_file, the_line_of_a_value_is_found_from_its_path) {
    const std::string text =
        "// a comment\n"                         // 1
        "{\"a\": [1,\n"                          // 2
        "       2\n"                             // 3
        "       , {\"a\": \"x\",\n"              // 4
        "  /* a comment\n over lines */ \"b\":\n"  // 5, 6
        "     [[], {}]}],\n"                     // 7
        " \"b\": \"two\\nlines in one\",\n"      // 8
        " \"c\": {\"a\": {\"a\": 3}}\n"          // 9
        "}\n";                                   // 10
    const json_document document = parse_json_text(text, "t.json");
    const struct {
        json_path where;
        int line;
    } cases[] = {
        {{}, 2},
        {{key("a")}, 2},
        {{key("a"), index(0)}, 2},
        {{key("a"), index(1)}, 3},  // the number is read with the line end after it
        {{key("a"), index(2)}, 4},
        {{key("a"), index(2), key("a")}, 4},
        {{key("a"), index(2), key("b")}, 7},
        {{key("a"), index(2), key("b"), index(1)}, 7},
        {{key("b")}, 8},
        {{key("c"), key("a"), key("a")}, 9},
        {{key("a"), index(3)}, 0},
        {{key("d")}, 0},
        {{key("b"), index(0)}, 0},
    };
    for (const auto& c : cases) {
        std::string shown;
        for (const json_step& s : c.where) shown += s.is_index ? "/" + std::to_string(s.index) : "/" + s.key;
        EXPECT_EQ(line_of(*document.source, c.where), c.line) << shown;
    }
}

TEST(json_file, nesting_beyond_the_limit_is_refused_with_its_line) {
    auto nested = [](std::size_t depth, const std::string& between) {
        std::string text;
        for (std::size_t i = 0; i < depth; ++i) text += "[" + between;
        for (std::size_t i = 0; i < depth; ++i) text += "]";
        return text;
    };
    // The limit itself is still allowed: 64 arrays pass, 65 do not.
    EXPECT_NO_THROW(parse_json_text(nested(max_json_depth, ""), "t.json"));
    EXPECT_EQ(error_of([&] { parse_json_text(nested(max_json_depth + 1, ""), "t.json"); }),
              "t.json:1: objects and arrays are nested more than 64 deep");
    EXPECT_EQ(error_of([&] { parse_json_text(nested(max_json_depth + 1, "\n"), "t.json"); }),
              "t.json:65: objects and arrays are nested more than 64 deep");
    // A few hundred kilobytes of brackets are refused at once, as a facility or a layout.
    const std::string deep = "{\"devices\": " + nested(100000, "") + "}";
    EXPECT_EQ(error_of([&] { parse_facility(deep, "f.json"); }),
              "f.json:1: objects and arrays are nested more than 64 deep");
    EXPECT_EQ(error_of([&] { parse_layout("{\"format\": \"vrix_ui 1\", \"panels\": " + nested(100000, "") + "}",
                                          "l.ui", PROBE_DATA_DIR); }),
              "l.ui:1: objects and arrays are nested more than 64 deep");
}

TEST(json_file, a_directory_or_a_missing_file_is_named_as_such) {
    const std::string folder = PROBE_DATA_DIR;
    // On Linux a directory can be opened but not read as a file, so it gets a message other than
    // the one for a missing file.
    EXPECT_EQ(error_of([&] { load_facility(folder); }), folder + ": cannot read the file: it is a directory");
    EXPECT_EQ(error_of([&] { load_layout(folder); }), folder + ": cannot read the file: it is a directory");
    EXPECT_EQ(error_of([&] { scenario::load_scenario(folder); }),
              folder + ": cannot read the scenario file: it is a directory");
    EXPECT_EQ(error_of([&] { scenario::load_scenario(folder + "/none.scenario"); }),
              folder + "/none.scenario: cannot open the scenario file");
}

}  // namespace
}  // namespace vrix_host
