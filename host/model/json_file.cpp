/*
 * Parses JSON text into a tree and works out the line of a value only when an error has to name
 * it. The first pass feeds a builder that fills the document; nodes then walk the tree, each with
 * its path of steps from the root. When a node fails, a second pass follows that path through the
 * parser's events, and the line found goes into the input_error. In both passes the iterator
 * writes how far the text has been read to a shared pointer, which the handlers turn into a line.
 */
#include "model/json_file.h"

#include <iterator>
#include <utility>

#include "model/message_text.h"
#include "model/text_file.h"

namespace vrix_host {

namespace {

using json = nlohmann::json;

// A character iterator over the text that publishes how far the parser has read, so that an
// error found in a parser event can name its line. The parser copies iterators; every copy
// writes to the same place.
class tracking_iterator {
public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char*;
    using reference = const char&;

    // Forward iterators need a default constructor; an iterator made this way points at no text
    // and must not be read or advanced.
    tracking_iterator() = default;
    tracking_iterator(const char* position, const char** furthest) : position_(position), furthest_(furthest) {}

    reference operator*() const { return *position_; }
    // The published position is one past the character just consumed, so its distance from the
    // start of the text is the number of characters read.
    tracking_iterator& operator++() {
        *furthest_ = ++position_;
        return *this;
    }
    tracking_iterator operator++(int) {
        tracking_iterator before = *this;
        // Goes through the prefix form, so this step is published too.
        ++*this;
        return before;
    }
    bool operator==(const tracking_iterator& other) const { return position_ == other.position_; }
    bool operator!=(const tracking_iterator& other) const { return position_ != other.position_; }

private:
    const char* position_ = nullptr;
    const char** furthest_ = nullptr;
};

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The line of the last character before `end` that is not white space: when the parser
// reports a value it has read the value and at most one character of look-ahead, which is
// white space or punctuation.
int line_before(const std::string& text, std::size_t end) {
    std::size_t last = std::min(end, text.size());
    while (last > 0 && is_space(text[last - 1])) --last;
    int line = 1;
    for (std::size_t i = 0; i + 1 < last; ++i) {
        if (text[i] == '\n') ++line;
    }
    return line;
}

// Counts the newlines before `position`, so a newline belongs to the line it ends. A position past
// the end gives the last line.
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
    // A message without a column loses only its bracketed prefix; one without brackets is returned
    // whole.
    const std::size_t bracket = what.find("] ");
    return bracket == std::string::npos ? what : what.substr(bracket + 2);
}

// Runs the parser over `source` with `handler`; the handler sees how far it has read through
// `furthest`.
template <class Handler>
bool run_parser(const json_source& source, Handler& handler, const char*& furthest) {
    const char* begin = source.text.data();
    // Must point into the text before the first event, because the handlers subtract the start of
    // the text from it.
    furthest = begin;
    // The two flags at the end make anything but white space and comments after the root value an
    // error, and let comments be skipped.
    return json::sax_parse(tracking_iterator(begin, &furthest),
                           tracking_iterator(begin + source.text.size(), &furthest), &handler,
                           json::input_format_t::json, true, true);
}

// Builds the document from the parser's events.
class document_builder : public nlohmann::json_sax<json> {
public:
    // `document.source` must be set already, since the constructor binds a reference to its text.
    document_builder(json_document& document, const char* const& furthest)
        : document_(document), text_(document.source->text), furthest_(furthest) {}

    bool null() override { return put(json(nullptr)); }
    bool boolean(bool value) override { return put(json(value)); }
    bool number_integer(number_integer_t value) override { return put(json(value)); }
    bool number_unsigned(number_unsigned_t value) override { return put(json(value)); }
    bool number_float(number_float_t value, const string_t&) override { return put(json(value)); }
    // The parser hands the string over by non-const reference and does not need it afterwards, so
    // it can be moved.
    bool string(string_t& value) override { return put(json(std::move(value))); }
    // JSON text has no binary values; the override is here because the base class declares it pure
    // virtual.
    bool binary(binary_t&) override { return put(json(nullptr)); }

    bool start_object(std::size_t) override { return open(json::object()); }
    bool end_object() override { return close(); }
    bool start_array(std::size_t) override { return open(json::array()); }
    bool end_array() override { return close(); }

    bool key(string_t& key) override {
        json& object = *open_.back();
        // Without this check the assignment in place() would let the second value silently replace
        // the first.
        if (object.contains(key)) {
            fail("key \"" + escaped(key) + "\" is given twice in one object");
        }
        // One key serves all levels: a nested container is placed under it before its own keys
        // arrive, and the next member of the parent brings a new key.
        key_ = key;
        return true;
    }

    bool parse_error(std::size_t position, const std::string&,
                     const nlohmann::detail::exception& error) override {
        // `position` counts the characters read, so the last of them is at index position - 1; 0
        // is kept from wrapping around.
        throw input_error(document_.file(), line_at(text_, position > 0 ? position - 1 : 0),
                          "invalid JSON: " + parser_detail(error.what()));
    }

private:
    [[noreturn]] void fail(const std::string& message) const {
        throw input_error(document_.file(), line_before(text_, static_cast<std::size_t>(furthest_ - text_.data())),
                          message);
    }

    // Places `value` in the open object or array (or as the root) and returns where it went.
    json* place(json value) {
        // Nothing is open only when the root value arrives, as the parser accepts a single one.
        if (open_.empty()) {
            document_.root = std::move(value);
            return &document_.root;
        }
        json& parent = *open_.back();
        if (parent.is_array()) {
            parent.push_back(std::move(value));
            return &parent.back();
        }
        json& slot = parent[key_];
        slot = std::move(value);
        return &slot;
    }

    bool put(json value) {
        place(std::move(value));
        return true;
    }

    bool open(json value) {
        // Tested before the push: with 64 containers open a 65th fails, while plain values inside
        // the 64th are still accepted.
        if (open_.size() == max_json_depth) {
            fail("objects and arrays are nested more than " + std::to_string(max_json_depth) + " deep");
        }
        // The pointer stays valid while it is on the stack, because a parent gets no further item
        // until its open child has closed; push_back therefore cannot move a container that is
        // still open.
        open_.push_back(place(std::move(value)));
        return true;
    }

    bool close() {
        open_.pop_back();
        return true;
    }

    json_document& document_;
    const std::string& text_;
    // A reference to the pointer itself, so each use sees the position the iterator published
    // last.
    const char* const& furthest_;
    std::vector<json*> open_;
    std::string key_;
};

// Follows the parser's events to the value at a path and notes its line, then stops the
// parse.
class line_finder : public nlohmann::json_sax<json> {
public:
    line_finder(const json_source& source, const json_path& target, const char* const& furthest)
        : text_(source.text), target_(target), furthest_(furthest) {}

    int line() const { return line_; }

    bool null() override { return value(false, false); }
    bool boolean(bool) override { return value(false, false); }
    bool number_integer(number_integer_t) override { return value(false, false); }
    bool number_unsigned(number_unsigned_t) override { return value(false, false); }
    bool number_float(number_float_t, const string_t&) override { return value(false, false); }
    bool string(string_t&) override { return value(false, false); }
    bool binary(binary_t&) override { return value(false, false); }
    // The event comes right after the opening bracket is read, so the line found for a container
    // is that of its bracket, not of its end.
    bool start_object(std::size_t) override { return value(true, false); }
    bool start_array(std::size_t) override { return value(true, true); }
    bool end_object() override { return close(); }
    bool end_array() override { return close(); }
    bool key(string_t& key) override {
        open_.back().key = key;
        return true;
    }
    // Ends the search without throwing; line() then stays 0.
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

private:
    struct frame {
        bool array = false;
        std::size_t next_index = 0;  // arrays: the index of the next item
        std::string key;             // objects: the key of the member being read
    };

    // A value begins at the depth of the open containers.
    bool value(bool container, bool array) {
        const std::size_t depth = open_.size();
        // The value can be on the path only if all containers around it are. For panels[1].id, the
        // root object and the "panels" array raise `matched_` to 2. The first item has index 0,
        // not 1, so `matched_` stays 2 and its members, at depth 3, are passed over. The second
        // item raises it to 3, and its "id" then completes the path.
        bool on_path = matched_ == depth && depth <= target_.size();
        if (on_path && depth > 0) {
            const json_step& step = target_[depth - 1];
            const frame& parent = open_.back();
            on_path = parent.array ? step.is_index && step.index == parent.next_index
                                   : !step.is_index && step.key == parent.key;
        }
        if (on_path && depth == target_.size()) {
            line_ = line_before(text_, static_cast<std::size_t>(furthest_ - text_.data()));
            // Returning false stops the parser, so the rest of the text is not read.
            return false;
        }
        // Counted only after the comparison above, which needs the index of this value; values off
        // the path count as well.
        if (!open_.empty() && open_.back().array) ++open_.back().next_index;
        if (container) {
            open_.push_back({array, 0, {}});
            if (on_path) matched_ = depth + 1;
        }
        return true;
    }

    bool close() {
        open_.pop_back();
        // Lowers the match only when the container closed was itself on the path; closing one
        // beside the path leaves it alone.
        if (matched_ > open_.size()) matched_ = open_.size();
        return true;
    }

    const std::string& text_;
    const json_path& target_;
    const char* const& furthest_;
    std::vector<frame> open_;
    std::size_t matched_ = 0;  // open containers on the target's path, from the root
    int line_ = 0;
};

}  // namespace

int line_of(const json_source& source, const json_path& where) {
    const char* furthest = nullptr;
    line_finder finder(source, where, furthest);
    // The result says nothing useful here: finding the value also stops the parser with false.
    run_parser(source, finder, furthest);
    return finder.line();
}

json_document parse_json_text(std::string text, const std::string& file) {
    json_document document;
    // The text goes to its final place before parsing, as the builder and the iterators refer to
    // it. It is shared, so it can outlive the document.
    document.source = std::make_shared<const json_source>(json_source{file, std::move(text)});
    const char* furthest = nullptr;
    document_builder builder(document, furthest);
    // The result can be ignored because the builder reports both syntax errors and its own by
    // throwing.
    run_parser(*document.source, builder, furthest);
    return document;
}

json_document read_json_file(const std::filesystem::path& path) {
    return parse_json_text(read_text_file(path, "the file"), path.string());
}

std::string describe_json(const json& value) {
    switch (value.type()) {
    case json::value_t::object: return "an object";
    case json::value_t::array: return "an array";
    case json::value_t::string: return "\"" + escaped(value.get_ref<const std::string&>(), 60) + "\"";
    case json::value_t::null: return "null";
    case json::value_t::discarded: return "nothing";
    // Numbers and booleans are shown as JSON text.
    default: return value.dump();
    }
}

json_node json_node::child(const json& value, json_step step) const {
    // Works on a copy of the path, so nodes made from the same parent do not affect each other.
    json_path where = where_;
    where.push_back(std::move(step));
    return json_node(*document_, value, std::move(where));
}

int json_node::line() const {
    return line_of(*document_->source, where_);
}

void json_node::fail_expected(const std::string& expected) const {
    fail("expected " + expected + ", found " + describe_json(*value_));
}

void json_node::fail(const std::string& message) const {
    throw input_error(document_->file(), line(), message);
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
            // Failing through the child puts the error at the line of the unknown key's value
            // rather than at the start of the object.
            child(item, {false, 0, key})
                .fail("unknown key \"" + escaped(key) + "\" in " + what + " (known keys: " + names + ")");
        }
    }
}

bool json_node::has(const char* key) const {
    return value_->is_object() && value_->contains(key);
}

json_node json_node::member(const char* key, const std::string& what) const {
    if (!has(key)) fail(std::string("expected key \"") + key + "\" in " + what);
    // The check above is required: operator[] on a const json value must not be given a missing
    // key.
    return child((*value_)[key], {false, 0, key});
}

std::vector<json_node> json_node::items(const std::string& what) const {
    if (!value_->is_array()) fail_expected(what + " (an array)");
    std::vector<json_node> out;
    out.reserve(value_->size());
    for (std::size_t i = 0; i < value_->size(); ++i) out.push_back(child((*value_)[i], {true, i, {}}));
    return out;
}

std::vector<std::pair<std::string, json_node>> json_node::members(const std::string& what) const {
    if (!value_->is_object()) fail_expected(what + " (an object)");
    std::vector<std::pair<std::string, json_node>> out;
    // nlohmann::json keeps members sorted by key, so they come in that order and not in the order
    // of the file.
    for (const auto& [key, item] : value_->items()) out.emplace_back(key, child(item, {false, 0, key}));
    return out;
}

std::string json_node::as_string(const std::string& what) const {
    if (!value_->is_string()) fail_expected(what + " (a string)");
    return value_->get<std::string>();
}

int32_t json_node::as_int(const std::string& what, int64_t min, int64_t max) const {
    const std::string range = " (an integer " + std::to_string(min) + " to " + std::to_string(max) + ")";
    // True for signed and unsigned integers alike; a number written as 1.0 is a float and is
    // refused.
    if (!value_->is_number_integer()) fail_expected(what + range);
    // Unsigned values above the signed range are out of range, not wrapped.
    if (value_->is_number_unsigned() && value_->get<uint64_t>() > static_cast<uint64_t>(max)) {
        fail_expected(what + range);
    }
    const int64_t number = value_->get<int64_t>();
    if (number < min || number > max) fail_expected(what + range);
    // The cast does not check anything, so `min` and `max` must themselves lie within the int32_t
    // range.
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
