// The dotted-command record: "name.part.part=value" cut in place in the record's own copy.
#include "dottedCommandRecord.h"

#include <cstring>

const char vrix_shared_empty_text[1] = {'\0'};

dottedCommandRecord::dottedCommandRecord(const char* text) { parse(text); }

dottedCommandRecord::dottedCommandRecord(char* text, inPlace) {
    clear();
    if (text != nullptr && text[0] != '\0') cut(text);
}

dottedCommandRecord::~dottedCommandRecord() { delete[] buffer; }

void dottedCommandRecord::clear() {
    name = vrix_shared_empty_text;
    for (const char*& part : parts) part = vrix_shared_empty_text;
    value = vrix_shared_empty_text;
    partCount = 0;
    hasValue = 0;
    padding[0] = padding[1] = padding[2] = 0;
    buffer = nullptr;
}

void dottedCommandRecord::parse(const char* text) {
    clear();
    if (text == nullptr || text[0] == '\0') return;

    const std::size_t length = std::strlen(text);
    buffer = new char[length + 1];
    std::memcpy(buffer, text, length + 1);
    cut(buffer);
}

void dottedCommandRecord::cut(char* text) {
    // Each '.' and the first '=' become terminators; the texts point just behind them. Once 32
    // parts are recorded the scan stops, so the last part keeps whatever follows, '=' included.
    // The name is the text's start: up to the first terminator, or the whole text.
    name = text;
    for (char* c = text; *c != '\0' && partCount < maxParts; ++c) {
        if (*c == '.') {
            *c = '\0';
            parts[partCount] = c + 1;
            ++partCount;
        } else if (*c == '=') {
            *c = '\0';
            hasValue = 1;
            value = c + 1;
            break;
        }
    }
}
