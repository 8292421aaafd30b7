// JSON files (facility, layout) read with the line of every value kept, so that an error in
// the file's content names the line it is on, as a syntax error does.
//
// Comments (// and /* */) are allowed. A key given twice in one object is an error.
#pragma once

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "model/input_error.h"

namespace vrix_host {

struct json_document {
    std::string file;  // the name shown in messages
    nlohmann::json root;
    std::map<std::string, int> lines;  // JSON pointer text of each value -> its line
};

// Parses `text`; errors are input_error naming `file` and the line.
json_document parse_json_text(const std::string& text, const std::string& file);
// Reads and parses the file at `path`; the message names it as `path` shows it.
json_document read_json_file(const std::filesystem::path& path);

// One value of a document, with where it is: what readers of the files walk through.
class json_node {
public:
    json_node(const json_document& document, const nlohmann::json& value,
              nlohmann::json::json_pointer where)
        : document_(&document), value_(&value), where_(std::move(where)) {}

    const nlohmann::json& value() const { return *value_; }
    int line() const;
    const std::string& file() const { return document_->file; }

    // Fails with "expected EXPECTED, found <what the value is>" at this value's line.
    [[noreturn]] void fail_expected(const std::string& expected) const;
    // Fails with `message` at this value's line.
    [[noreturn]] void fail(const std::string& message) const;

    // This value must be an object whose keys are all in `known`.
    void require_object(const std::string& what, std::initializer_list<const char*> known) const;
    bool has(const char* key) const;
    // A member of an object; fails with "expected key 'KEY' in WHAT" when it is missing.
    json_node member(const char* key, const std::string& what) const;
    // The items of an array, or the members of an object (with their keys).
    std::vector<json_node> items(const std::string& what) const;
    std::vector<std::pair<std::string, json_node>> members(const std::string& what) const;

    std::string as_string(const std::string& what) const;
    int32_t as_int(const std::string& what, int64_t min, int64_t max) const;
    bool as_bool(const std::string& what) const;
    std::vector<std::string> as_strings(const std::string& what) const;

private:
    const json_document* document_;
    const nlohmann::json* value_;
    nlohmann::json::json_pointer where_;
};

inline json_node root_node(const json_document& document) {
    return json_node(document, document.root, nlohmann::json::json_pointer());
}

// A short description of a JSON value for messages: a string in double quotes, a number as
// written, "an object", "an array", "true", "null".
std::string describe_json(const nlohmann::json& value);

}  // namespace vrix_host
