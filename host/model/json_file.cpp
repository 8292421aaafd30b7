#include "model/json_file.h"

#include <cctype>
#include <fstream>
#include <iterator>
#include <sstream>
#include <utility>

#include "model/message_text.h"

namespace vrix_host {

namespace {

using json = nlohmann::json;

// Counts lines as the parser reads characters. `significant` is the line of the last character
// that is not white space: when the parser reports a value it has read the value and at most
// one character of look-ahead, which is white space or punctuation.
struct line_counter {
    int line = 1;
    int significant = 1;

    void consumed(char c) {
        if (c == '\n') {
            ++line;
        } else if (!std::isspace(static_cast<unsigned char>(c))) {
            significant = line;
        }
    }
};

class counting_iterator {
public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char*;
    using reference = const char&;

    counting_iterator() = default;
    counting_iterator(const char* position, line_counter* counter)
        : position_(position), counter_(counter) {}

    reference operator*() const { return *position_; }
    counting_iterator& operator++() {
        counter_->consumed(*position_);
        ++position_;
        return *this;
    }
    counting_iterator operator++(int) {
        counting_iterator before = *this;
        ++*this;
        return before;
    }
    bool operator==(const counting_iterator& other) const { return position_ == other.position_; }
    bool operator!=(const counting_iterator& other) const { return position_ != other.position_; }

private:
    const char* position_ = nullptr;
    line_counter* counter_ = nullptr;
};

int line_at(const std::string& text, std::size_t position) {
    int line = 1;
    for (std::size_t i = 0; i < position && i < text.size(); ++i) {
        if (text[i] == '\n') ++line;
    }
    return line;
}

// The parser's own message without its "[json.exception...] parse error at line L, column C: "
// prefix: the line is given by ours.
std::string parser_detail(const std::string& what) {
    const std::size_t column = what.find("column ");
    if (column != std::string::npos) {
        const std::size_t colon = what.find(": ", column);
        if (colon != std::string::npos) return what.substr(colon + 2);
    }
    const std::size_t bracket = what.find("] ");
    return bracket == std::string::npos ? what : what.substr(bracket + 2);
}

// Builds the document from the parser's events and notes the line of each value.
class document_builder : public nlohmann::json_sax<json> {
public:
    document_builder(json_document& document, const std::string& text, const line_counter& lines)
        : document_(document), text_(text), lines_(lines) {}

    bool null() override { return put(json(nullptr)); }
    bool boolean(bool value) override { return put(json(value)); }
    bool number_integer(number_integer_t value) override { return put(json(value)); }
    bool number_unsigned(number_unsigned_t value) override { return put(json(value)); }
    bool number_float(number_float_t value, const string_t&) override { return put(json(value)); }
    bool string(string_t& value) override { return put(json(value)); }
    bool binary(binary_t&) override { return put(json(nullptr)); }

    bool start_object(std::size_t) override { return open(json::object()); }
    bool end_object() override { return close(); }
    bool start_array(std::size_t) override { return open(json::array()); }
    bool end_array() override { return close(); }

    bool key(string_t& key) override {
        json& object = *open_.back().value;
        if (object.contains(key)) {
            throw input_error(document_.file, lines_.significant,
                              "key \"" + escaped(key) + "\" is given twice in one object");
        }
        key_ = key;
        return true;
    }

    bool parse_error(std::size_t position, const std::string&,
                     const nlohmann::detail::exception& error) override {
        throw input_error(document_.file, line_at(text_, position > 0 ? position - 1 : 0),
                          "invalid JSON: " + parser_detail(error.what()));
    }

private:
    struct open_value {
        json* value;
        json::json_pointer where;
    };

    // Places `value` in the open object or array (or as the root) and returns where it went.
    std::pair<json*, json::json_pointer> place(json value) {
        if (open_.empty()) {
            document_.root = std::move(value);
            return {&document_.root, json::json_pointer()};
        }
        open_value& parent = open_.back();
        if (parent.value->is_array()) {
            const std::size_t index = parent.value->size();
            parent.value->push_back(std::move(value));
            return {&parent.value->back(), parent.where / index};
        }
        json& slot = (*parent.value)[key_];
        slot = std::move(value);
        return {&slot, parent.where / key_};
    }

    bool put(json value) {
        auto [slot, where] = place(std::move(value));
        (void)slot;
        document_.lines[where.to_string()] = lines_.significant;
        return true;
    }

    bool open(json value) {
        auto [slot, where] = place(std::move(value));
        document_.lines[where.to_string()] = lines_.significant;
        open_.push_back({slot, where});
        return true;
    }

    bool close() {
        open_.pop_back();
        return true;
    }

    json_document& document_;
    const std::string& text_;
    const line_counter& lines_;
    std::vector<open_value> open_;
    std::string key_;
};

}  // namespace

json_document parse_json_text(const std::string& text, const std::string& file) {
    json_document document;
    document.file = file;
    line_counter lines;
    document_builder builder(document, text, lines);
    const char* begin = text.data();
    json::sax_parse(counting_iterator(begin, &lines), counting_iterator(begin + text.size(), &lines),
                    &builder, json::input_format_t::json, true, true);
    return document;
}

json_document read_json_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw input_error(path.string(), 0, "cannot open the file");
    std::ostringstream content;
    content << in.rdbuf();
    return parse_json_text(content.str(), path.string());
}

std::string describe_json(const json& value) {
    switch (value.type()) {
    case json::value_t::object: return "an object";
    case json::value_t::array: return "an array";
    case json::value_t::string: return "\"" + escaped(value.get_ref<const std::string&>(), 60) + "\"";
    case json::value_t::null: return "null";
    case json::value_t::discarded: return "nothing";
    default: return value.dump();
    }
}

int json_node::line() const {
    const auto found = document_->lines.find(where_.to_string());
    return found == document_->lines.end() ? 0 : found->second;
}

void json_node::fail_expected(const std::string& expected) const {
    fail("expected " + expected + ", found " + describe_json(*value_));
}

void json_node::fail(const std::string& message) const {
    throw input_error(document_->file, line(), message);
}

void json_node::require_object(const std::string& what,
                               std::initializer_list<const char*> known) const {
    if (!value_->is_object()) fail_expected(what + " (an object)");
    for (const auto& [key, item] : value_->items()) {
        bool listed = false;
        for (const char* name : known) listed = listed || key == name;
        if (!listed) {
            std::string names;
            for (const char* name : known) names += std::string(names.empty() ? "" : ", ") + name;
            json_node(*document_, item, where_ / key)
                .fail("unknown key \"" + escaped(key) + "\" in " + what + " (known keys: " + names + ")");
        }
    }
}

bool json_node::has(const char* key) const {
    return value_->is_object() && value_->contains(key);
}

json_node json_node::member(const char* key, const std::string& what) const {
    if (!has(key)) fail(std::string("expected key \"") + key + "\" in " + what);
    return json_node(*document_, (*value_)[key], where_ / key);
}

std::vector<json_node> json_node::items(const std::string& what) const {
    if (!value_->is_array()) fail_expected(what + " (an array)");
    std::vector<json_node> out;
    for (std::size_t i = 0; i < value_->size(); ++i) {
        out.emplace_back(*document_, (*value_)[i], where_ / i);
    }
    return out;
}

std::vector<std::pair<std::string, json_node>> json_node::members(const std::string& what) const {
    if (!value_->is_object()) fail_expected(what + " (an object)");
    std::vector<std::pair<std::string, json_node>> out;
    for (const auto& [key, item] : value_->items()) {
        out.emplace_back(key, json_node(*document_, item, where_ / key));
    }
    return out;
}

std::string json_node::as_string(const std::string& what) const {
    if (!value_->is_string()) fail_expected(what + " (a string)");
    return value_->get<std::string>();
}

int32_t json_node::as_int(const std::string& what, int64_t min, int64_t max) const {
    const std::string range = " (an integer " + std::to_string(min) + " to " + std::to_string(max) + ")";
    if (!value_->is_number_integer()) fail_expected(what + range);
    // Unsigned values above the signed range are out of range, not wrapped.
    if (value_->is_number_unsigned() && value_->get<uint64_t>() > static_cast<uint64_t>(max)) {
        fail_expected(what + range);
    }
    const int64_t number = value_->get<int64_t>();
    if (number < min || number > max) fail_expected(what + range);
    return static_cast<int32_t>(number);
}

bool json_node::as_bool(const std::string& what) const {
    if (!value_->is_boolean()) fail_expected(what + " (true or false)");
    return value_->get<bool>();
}

std::vector<std::string> json_node::as_strings(const std::string& what) const {
    std::vector<std::string> out;
    for (const json_node& item : items(what)) out.push_back(item.as_string("each item of " + what));
    return out;
}

}  // namespace vrix_host
