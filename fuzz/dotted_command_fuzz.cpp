// Fuzz target: the dotted-command record, which the host builds from every control event and
// the script from every host query. Any text gives a record whose name, parts and value are
// the pieces of the text between its dots and its first '=', in order, that read back as the
// text; every pointer is set and points into the record's own copy or at the shared empty text.
// Cut in place in a copy of the text, the record reads the same and points into that copy.
#include <cstring>
#include <string>

#include "dottedCommandRecord.h"
#include "fuzz_check.h"

namespace {

bool inside(const dottedCommandRecord& r, const char* text, std::size_t length) {
    if (text == vrix_shared_empty_text) return true;
    return r.buffer != nullptr && text >= r.buffer && text <= r.buffer + length;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using vrix_fuzz::check;
    const std::string text = vrix_fuzz::c_text_of(data, size);
    const dottedCommandRecord record(text.c_str());

    check(record.partCount >= 0 && record.partCount <= dottedCommandRecord::maxParts, "partCount in 0 to 32");
    check(record.hasValue == 0 || record.hasValue == 1, "hasValue is 0 or 1");
    check(record.name != nullptr && record.value != nullptr, "name and value are set");
    for (const char* part : record.parts) check(part != nullptr, "every part slot is set");
    if (text.empty()) {
        check(record.buffer == nullptr && record.partCount == 0 && record.hasValue == 0 && record.name[0] == '\0',
              "the empty text gives the empty record");
        return 0;
    }
    check(inside(record, record.name, text.size()) && inside(record, record.value, text.size()),
          "name and value point into the record's copy");
    for (int32_t i = 0; i < dottedCommandRecord::maxParts; ++i) {
        if (i < record.partCount) {
            check(inside(record, record.parts[i], text.size()), "each part points into the record's copy");
        } else {
            check(record.parts[i] == vrix_shared_empty_text, "unused part slots point at the shared empty text");
        }
    }
    if (!record.hasValue) check(record.value == vrix_shared_empty_text, "no value: the shared empty text");

    // The pieces read back as the text: name, each part after a '.', the value after '='.
    std::string rebuilt = record.name;
    for (int32_t i = 0; i < record.partCount; ++i) rebuilt += std::string(".") + record.parts[i];
    if (record.hasValue) rebuilt += std::string("=") + record.value;
    check(rebuilt == text, "the pieces read back as the text");
    const std::size_t name_end = text.find_first_of(".=");
    check(std::string(record.name) == text.substr(0, name_end), "the name runs to the first '.' or '='");
    if (record.partCount < dottedCommandRecord::maxParts) {
        const std::size_t equals = text.find('=');
        check(record.hasValue == (equals != std::string::npos), "a value exactly when the text has '='");
        if (record.hasValue) check(std::string(record.value) == text.substr(equals + 1), "the value follows the first '='");
    }

    // Cut in place, the record reads the same and points into the text it was given.
    std::string own = text;
    const dottedCommandRecord cut(own.data(), dottedCommandRecord::inPlace{});
    const auto in_own = [&](const char* p) {
        return p == vrix_shared_empty_text || (p >= own.data() && p <= own.data() + own.size());
    };
    check(cut.buffer == nullptr, "a record cut in place owns nothing");
    check(cut.partCount == record.partCount && cut.hasValue == record.hasValue, "cut in place: the same counts");
    check(std::strcmp(cut.name, record.name) == 0 && std::strcmp(cut.value, record.value) == 0 && in_own(cut.name) &&
              in_own(cut.value),
          "cut in place: the same name and value, in the text");
    for (int32_t i = 0; i < dottedCommandRecord::maxParts; ++i) {
        check(std::strcmp(cut.parts[i], record.parts[i]) == 0 && in_own(cut.parts[i]), "cut in place: the same parts");
    }
    return 0;
}
