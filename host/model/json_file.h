// JSON files (facility, layout) read so that an error in the file's content names the line it
// is on, as a syntax error does.
//
// Comments (// and /* */) are allowed. A key given twice in one object is an error, and so are
// objects and arrays nested more than `max_json_depth` deep. Lines are not recorded while the
// file is parsed: a reader that has something to report asks for the line of the value, and
// the text is read once more to find it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "model/input_error.h"
#include "model/json_location.h"

namespace vrix_host {

// The deepest nesting of objects and arrays a file may have; the files the host reads need a
// handful of levels.
inline constexpr std::size_t max_json_depth = 64;

struct json_document {
    std::shared_ptr<const json_source> source;
    nlohmann::json root;

    const std::string& file() const { return source->file; }
};

// Parses `text`; errors are input_error naming `file` and the line.
json_document parse_json_text(std::string text, const std::string& file);
// Reads and parses the file at `path`; the message names it as `path` shows it.
json_document read_json_file(const std::filesystem::path& path);

// One value of a document, with where it is: what readers of the files walk through. It
// refers to the document, which must outlive it.
class json_node {
public:
    json_node(const json_document& document, const nlohmann::json& value, json_path where)
        : document_(&document), value_(&value), where_(std::move(where)) {}

    const nlohmann::json& value() const { return *value_; }
    const json_path& where() const { return where_; }
    // Found on demand (see line_of).
    int line() const;
    const std::string& file() const { return document_->file(); }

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
    json_node child(const nlohmann::json& value, json_step step) const;

    const json_document* document_;
    const nlohmann::json* value_;
    json_path where_;
};

inline json_node root_node(const json_document& document) {
    return json_node(document, document.root, json_path());
}

// A short description of a JSON value for messages: a string in double quotes, a number as
// written, "an object", "an array", "true", "null".
std::string describe_json(const nlohmann::json& value);

}  // namespace vrix_host
