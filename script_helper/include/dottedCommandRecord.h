// The parsed form of a text "name.part.part=value". The host passes one inside every control
// event; the script builds one from every host query.
#pragma once

#include <cstddef>
#include <cstdint>

// The one constant empty text of the library. Every text pointer of a dottedCommandRecord and
// every unused token slot of decodeVRIXString points either into its owner's buffer or here,
// so none is ever null.
extern const char vrix_shared_empty_text[1];

// 148 bytes on the 32-bit interface (checks below). Built in place from a text and never
// copied; it owns `buffer` alone, and every text pointer lives as long as the record (or, for
// a record cut in place, as long as the text it was cut from).
struct dottedCommandRecord {
    static constexpr int32_t maxParts = 32;

    const char* name;             // offset 0: the text up to the first '.' or '='
    const char* parts[maxParts];  // offset 4: each part, from its '.' to the next '.' or '='
    const char* value;            // offset 132: all that follows the first '='
    int32_t partCount;            // offset 136: parts recorded, 0 to 32
    uint8_t hasValue;             // offset 140: 1 when the text held a value, else 0
    uint8_t padding[3];           // offset 141
    char* buffer;                 // offset 144: the record's own copy of the text, or null

    // Runs `parse` on `text`, which may be null; the record does not keep `text`.
    explicit dottedCommandRecord(const char* text);
    // Tells the constructor below to cut the text it is given in place.
    struct inPlace {};
    // Cuts `text` itself, as `parse` cuts its copy: the texts point into `text`, which must be
    // writable and outlive the record, and `buffer` stays null, so that the record allocates
    // and frees nothing. For a host that passes every control event's command from one buffer
    // it keeps. `text` may be null.
    dottedCommandRecord(char* text, inPlace);
    // Frees `buffer` when it is not null.
    ~dottedCommandRecord();
    dottedCommandRecord(const dottedCommandRecord&) = delete;
    dottedCommandRecord& operator=(const dottedCommandRecord&) = delete;

    // Fills the record from `text`. Called once, by the constructor; it does not free an
    // earlier buffer. A null or empty text leaves every text empty and `buffer` null. After
    // 32 parts the scan stops: the 32nd part runs to the end of the text and no value is taken.
    void parse(const char* text);

private:
    // Every text empty, no buffer.
    void clear();
    // Cuts the non-empty `text` at its dots and its first '=' and points the texts into it.
    void cut(char* text);
};

#if defined(VRIX_CHECK_LAYOUT) || (UINTPTR_MAX == 0xFFFFFFFFu)
static_assert(offsetof(dottedCommandRecord, name) == 0, "dottedCommandRecord.name");
static_assert(offsetof(dottedCommandRecord, parts) == 4, "dottedCommandRecord.parts");
static_assert(offsetof(dottedCommandRecord, value) == 132, "dottedCommandRecord.value");
static_assert(offsetof(dottedCommandRecord, partCount) == 136, "dottedCommandRecord.partCount");
static_assert(offsetof(dottedCommandRecord, hasValue) == 140, "dottedCommandRecord.hasValue");
static_assert(offsetof(dottedCommandRecord, buffer) == 144, "dottedCommandRecord.buffer");
static_assert(sizeof(dottedCommandRecord) == 148, "dottedCommandRecord size");
#endif
