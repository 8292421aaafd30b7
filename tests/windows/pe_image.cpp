/*
 * Loads a whole PE32 file into memory and extracts its machine type, sections, exports and
 * imports. The constructor fills file_ and calls read, which takes the headers first, then the
 * section table, then the two directories. That order matters because directory addresses are
 * RVAs, and offsetOf can turn them into file offsets only through sections_. A failure stops the
 * parsing and leaves a message in error_, while whatever was gathered before it stays in the
 * members.
 */
#include "pe_image.h"

#include <cctype>
#include <cstring>
#include <fstream>
#include <iterator>

namespace vrix_windows_test {

namespace {

// Offsets and values of the PE32 format that this reader uses.
constexpr uint32_t dosHeaderPeOffset = 0x3c;      // e_lfanew
constexpr uint32_t fileHeaderSize = 20;
constexpr uint16_t optionalHeaderMagicPe32 = 0x10b;
constexpr uint32_t optionalHeaderDirectoryCount = 92;  // NumberOfRvaAndSizes, in PE32
// Directory entries are 8 bytes each, so the import directory, index 1, sits at offset 104 of the
// optional header. This offset is also the smallest optional header size that read accepts.
constexpr uint32_t optionalHeaderDirectories = 96;
constexpr uint32_t exportDirectory = 0;
constexpr uint32_t importDirectory = 1;
constexpr uint32_t sectionHeaderSize = 40;
constexpr uint16_t fileIsDll = 0x2000;
constexpr uint32_t sectionInitialisedData = 0x00000040;
// The top bit of a lookup entry: when set, the low 16 bits are an ordinal; otherwise the entry is
// the RVA of a hint and a name.
constexpr uint32_t importByOrdinal = 0x80000000u;
// Far more than any file built here has; a bound on reading a malformed table.
constexpr uint32_t tableLimit = 100000;

// Leading zeros are dropped, so 0x0000010b becomes "0x10b". The test for shift == 0 keeps the last
// digit, so zero becomes "0x0" and not a bare "0x".
std::string hex(uint32_t value) {
    static const char digits[] = "0123456789abcdef";
    std::string text = "0x";
    bool started = false;
    for (int shift = 28; shift >= 0; shift -= 4) {
        const unsigned digit = (value >> shift) & 0xf;
        if (digit != 0 || started || shift == 0) {
            text += digits[digit];
            started = true;
        }
    }
    return text;
}

}  // namespace

std::string fileName(const std::string& path) {
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool sameName(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // tolower is undefined for negative values other than EOF, so a plain char above 0x7f has
        // to pass through unsigned char first.
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

pe_image::pe_image(const std::string& path) : path_(path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        fail("cannot be opened");
        return;
    }
    file_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    read();
}

// Keeps only the first message, which is the closest to the cause. It returns false so that the
// parsing methods can report and leave in one statement.
bool pe_image::fail(const std::string& what) {
    if (error_.empty()) error_ = fileName(path_) + ": " + what;
    return false;
}

// The pointer refers to an element of imports_, so it must not outlive this object. If a DLL has
// several descriptors, the first one is returned.
const pe_import* pe_image::importOf(const std::string& dll) const {
    for (const pe_import& entry : imports_) {
        if (sameName(entry.dll, dll)) return &entry;
    }
    return nullptr;
}

// Returns the text from the start of the prefix to its terminating NUL, so the result can be
// longer than the prefix, together with the name of the section holding it. The first match in
// section table order wins.
std::optional<pe_image::found_text> pe_image::findText(const std::string& prefix) const {
    if (prefix.empty()) return std::nullopt;
    for (const pe_section& section : sections_) {
        if ((section.characteristics & sectionInitialisedData) == 0) continue;
        const char* begin = file_.data() + section.fileOffset;
        const char* end = begin + section.fileSize;
        for (const char* at = begin; at + prefix.size() <= end; ++at) {
            // memchr jumps to the next possible start, and the loop's own step moves past a
            // candidate that failed. Looking for "text" in "tetext", offset 0 fails the comparison
            // and the next jump lands on offset 2, which matches.
            at = static_cast<const char*>(std::memchr(at, prefix[0], end - at));
            if (at == nullptr || at + prefix.size() > end) break;
            if (std::memcmp(at, prefix.data(), prefix.size()) != 0) continue;
            const void* nul = std::memchr(at, '\0', end - at);
            // Without a NUL before the end of the section's data, this candidate is not a
            // terminated text.
            if (nul == nullptr) continue;
            return found_text{section.name, std::string(at, static_cast<const char*>(nul))};
        }
    }
    return std::nullopt;
}

// Maps count bytes at an RVA to a file offset, provided they all lie in one section's file data.
// With a section at RVA 0x1000, file offset 0x400 and size 0x200, RVA 0x1010 gives 0x410, while
// four bytes at 0x11fe are refused because only two remain. Comparing against the remaining size
// avoids a sum that could wrap.
std::optional<uint32_t> pe_image::offsetOf(uint32_t rva, uint32_t count) const {
    for (const pe_section& section : sections_) {
        if (rva < section.rva) continue;
        const uint32_t inside = rva - section.rva;
        if (inside < section.fileSize && count <= section.fileSize - inside) {
            return section.fileOffset + inside;
        }
    }
    return std::nullopt;
}

std::optional<uint32_t> pe_image::wordAt(uint32_t rva) const {
    const std::optional<uint32_t> offset = offsetOf(rva, 4);
    if (!offset) return std::nullopt;
    uint32_t value;
    // The offset need not be a multiple of four, so the value is copied out instead of being read
    // through a cast pointer.
    std::memcpy(&value, file_.data() + *offset, 4);
    return value;
}

std::optional<uint16_t> pe_image::halfAt(uint32_t rva) const {
    const std::optional<uint32_t> offset = offsetOf(rva, 2);
    if (!offset) return std::nullopt;
    uint16_t value;
    std::memcpy(&value, file_.data() + *offset, 2);
    return value;
}

std::optional<std::string> pe_image::textAt(uint32_t rva) const {
    const std::optional<uint32_t> offset = offsetOf(rva, 1);
    if (!offset) return std::nullopt;
    // offsetOf checked one byte; the text must end inside the same section's data.
    for (const pe_section& section : sections_) {
        // The section is looked up again, now by file offset, because offsetOf returns no end and
        // the search for the NUL needs one.
        if (*offset < section.fileOffset || *offset >= section.fileOffset + section.fileSize) continue;
        const char* begin = file_.data() + *offset;
        const char* end = file_.data() + section.fileOffset + section.fileSize;
        const void* nul = std::memchr(begin, '\0', end - begin);
        if (nul == nullptr) return std::nullopt;
        return std::string(begin, static_cast<const char*>(nul));
    }
    return std::nullopt;
}

bool pe_image::read() {
    auto fits = [&](uint32_t offset, uint32_t size) {
        // The subtraction is done only after offset is known to be within the file, so nothing
        // wraps: offset 0xfffffffc with size 8 is refused, where a 32-bit sum would have come to
        // 4.
        return offset <= file_.size() && size <= file_.size() - offset;
    };
    // Neither this nor word checks its range; a fits call must have covered the offset beforehand.
    auto half = [&](uint32_t offset) {
        uint16_t value;
        std::memcpy(&value, file_.data() + offset, 2);
        return value;
    };
    auto word = [&](uint32_t offset) {
        uint32_t value;
        std::memcpy(&value, file_.data() + offset, 4);
        return value;
    };

    // Requires the first 64 bytes, which covers both the two signature characters and the PE
    // offset read next.
    if (!fits(0, dosHeaderPeOffset + 4) || file_[0] != 'M' || file_[1] != 'Z') {
        return fail("not a Windows executable (no MZ header)");
    }
    const uint32_t pe = word(dosHeaderPeOffset);
    if (!fits(pe, 4 + fileHeaderSize) || std::memcmp(file_.data() + pe, "PE\0\0", 4) != 0) {
        return fail("no PE signature at " + hex(pe));
    }
    const uint32_t fileHeader = pe + 4;
    machine_ = half(fileHeader);
    const uint16_t sectionCount = half(fileHeader + 2);
    const uint16_t optionalSize = half(fileHeader + 16);
    isDll_ = (half(fileHeader + 18) & fileIsDll) != 0;

    const uint32_t optional = fileHeader + fileHeaderSize;
    // At least 96 bytes are needed so that the magic and the directory count at offset 92 lie
    // inside the header.
    if (!fits(optional, optionalSize) || optionalSize < optionalHeaderDirectories) {
        return fail("optional header out of the file");
    }
    if (half(optional) != optionalHeaderMagicPe32) {
        return fail("not a PE32 (32-bit) image: optional header magic " + hex(half(optional)));
    }
    const uint32_t directoryCount = word(optional + optionalHeaderDirectoryCount);
    // An entry beyond the stated count or beyond the optional header comes back as zero, which the
    // callers below take to mean that the image has no such directory.
    auto directory = [&](uint32_t index, uint32_t& rva, uint32_t& size) {
        rva = size = 0;
        const uint32_t at = optional + optionalHeaderDirectories + index * 8;
        if (index >= directoryCount || at + 8 > optional + optionalSize) return;
        rva = word(at);
        size = word(at + 4);
    };

    // The section table starts where the optional header ends according to its stated size, not at
    // a fixed offset.
    const uint32_t sectionTable = optional + optionalSize;
    if (!fits(sectionTable, uint32_t{sectionCount} * sectionHeaderSize)) {
        return fail("section table out of the file");
    }
    for (uint32_t i = 0; i < sectionCount; ++i) {
        const uint32_t at = sectionTable + i * sectionHeaderSize;
        pe_section section;
        const char* name = file_.data() + at;
        // A name that fills all 8 bytes has no NUL, so the length has to be bounded.
        section.name.assign(name, strnlen(name, 8));
        section.virtualSize = word(at + 8);
        section.rva = word(at + 12);
        section.fileSize = word(at + 16);
        section.fileOffset = word(at + 20);
        section.characteristics = word(at + 36);
        // A section without file data, such as uninitialised data, may carry any offset, so it is
        // not checked; with a size of 0, offsetOf never matches it.
        if (section.fileSize != 0 && !fits(section.fileOffset, section.fileSize)) {
            return fail("section " + section.name + " out of the file");
        }
        // Bytes beyond the virtual size are file padding, not part of the loaded image.
        if (section.virtualSize != 0 && section.virtualSize < section.fileSize) {
            section.fileSize = section.virtualSize;
        }
        sections_.push_back(section);
    }

    uint32_t rva = 0;
    uint32_t size = 0;
    directory(exportDirectory, rva, size);
    // An RVA of 0 means the directory is absent, which is valid and leaves the list empty.
    if (rva != 0 && !readExports(rva, size)) return false;
    directory(importDirectory, rva, size);
    if (rva != 0 && !readImports(rva)) return false;
    return true;
}

bool pe_image::readExports(uint32_t rva, uint32_t size) {
    // This one check covers the fields dereferenced below without a test of their own: the last is
    // the four bytes at offset 36, ending at 40.
    if (!offsetOf(rva, 40)) return fail("export directory at " + hex(rva) + " out of the file");
    const uint32_t nameRva = *wordAt(rva + 12);
    const uint32_t base = *wordAt(rva + 16);
    const uint32_t functionCount = *wordAt(rva + 20);
    const uint32_t nameCount = *wordAt(rva + 24);
    const uint32_t functions = *wordAt(rva + 28);
    const uint32_t names = *wordAt(rva + 32);
    const uint32_t ordinals = *wordAt(rva + 36);
    // The counts come straight from the file, so they are bounded before nameOf is sized by one of
    // them.
    if (functionCount > tableLimit || nameCount > tableLimit) {
        return fail("export directory claims " + std::to_string(functionCount) + " functions and " +
                    std::to_string(nameCount) + " names");
    }
    const std::optional<std::string> dllName = textAt(nameRva);
    if (!dllName) return fail("export directory's DLL name at " + hex(nameRva) + " out of the file");
    exportedName_ = *dllName;

    // The file maps names to functions, and this table turns that round: if name 0 is "open" and
    // its index is 2, nameOf[2] becomes "open". A function without a name keeps an empty string
    // and is exported by ordinal only. If two names share a function, the later one stays.
    std::vector<std::string> nameOf(functionCount);
    for (uint32_t i = 0; i < nameCount; ++i) {
        const std::optional<uint32_t> nameAt = wordAt(names + 4 * i);
        const std::optional<uint16_t> index = halfAt(ordinals + 2 * i);
        if (!nameAt || !index) return fail("export name " + std::to_string(i) + " out of the file");
        const std::optional<std::string> name = textAt(*nameAt);
        if (!name) return fail("export name " + std::to_string(i) + " at " + hex(*nameAt) + " out of the file");
        // The index read from the file must be checked before it is used to write into nameOf.
        if (*index >= functionCount) {
            return fail("export '" + *name + "' names function " + std::to_string(*index) + " of " +
                        std::to_string(functionCount));
        }
        nameOf[*index] = *name;
    }
    for (uint32_t i = 0; i < functionCount; ++i) {
        const std::optional<uint32_t> address = wordAt(functions + 4 * i);
        if (!address) return fail("export address " + std::to_string(i) + " out of the file");
        if (*address == 0) continue;  // an unused ordinal
        pe_export entry;
        entry.name = nameOf[i];
        // The index tables count from 0 and the ordinals from base: with base 1, function 2 has
        // ordinal 3.
        entry.ordinal = base + i;
        entry.rva = *address;
        // An address inside the export directory itself points to a text naming another DLL's
        // function, not to code.
        entry.forwarded = *address >= rva && *address < rva + size;
        exports_.push_back(entry);
    }
    return true;
}

bool pe_image::readImports(uint32_t rva) {
    for (uint32_t i = 0;; ++i) {
        // Descriptors carry no count and end with a null one, so the limit bounds the walk when
        // that end is missing.
        if (i > tableLimit) return fail("import directory has no end");
        const uint32_t at = rva + 20 * i;
        if (!offsetOf(at, 20)) return fail("import descriptor " + std::to_string(i) + " out of the file");
        const uint32_t lookup = *wordAt(at);
        const uint32_t nameRva = *wordAt(at + 12);
        const uint32_t thunks = *wordAt(at + 16);
        if (lookup == 0 && nameRva == 0 && thunks == 0) break;  // the closing null descriptor
        pe_import entry;
        const std::optional<std::string> dll = textAt(nameRva);
        if (!dll) return fail("import descriptor " + std::to_string(i) + " names a DLL out of the file");
        entry.dll = *dll;
        // Some images leave the lookup table out; the thunk table in the file then supplies the
        // same entries.
        const uint32_t table = lookup != 0 ? lookup : thunks;
        for (uint32_t k = 0;; ++k) {
            if (k > tableLimit) return fail("imports from " + entry.dll + " have no end");
            const std::optional<uint32_t> thunk = wordAt(table + 4 * k);
            if (!thunk) return fail("import " + std::to_string(k) + " from " + entry.dll + " out of the file");
            if (*thunk == 0) break;
            if ((*thunk & importByOrdinal) != 0) {
                // Ordinal imports share the list with names, marked by '#': 0x8000000c becomes
                // "#12".
                entry.names.push_back("#" + std::to_string(*thunk & 0xffff));
                continue;
            }
            const std::optional<std::string> name = textAt(*thunk + 2);  // after the hint
            if (!name) return fail("import " + std::to_string(k) + " from " + entry.dll + " has its name out of the file");
            entry.names.push_back(*name);
        }
        // Added only once its table has ended, so a failure part way leaves no half-filled entry
        // in imports_.
        imports_.push_back(entry);
    }
    return true;
}

}  // namespace vrix_windows_test
