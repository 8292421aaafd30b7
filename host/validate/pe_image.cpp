/*
 * Reads a PE file's headers, sections, exports and imports from a byte buffer, without loading it.
 * The constructors fill the buffer and run the parse once; lookups afterwards work on the
 * collected results. The section list has to be complete before the export and import tables are
 * read, because their addresses are translated to file offsets through it. The first problem found
 * is stored as the error and ends the parse, so the results may then be partial and the error has
 * to be consulted before relying on them.
 */
#include "validate/pe_image.h"

#include <cctype>
#include <cstring>
#include <fstream>
#include <iterator>

#include "validate/little_endian.h"

namespace vrix_host::validate {

namespace {

// Offsets and values of the PE format that this reader uses.
constexpr uint32_t dos_header_size = 0x40;
constexpr uint32_t dos_header_pe_offset = 0x3c;  // e_lfanew
constexpr uint32_t file_header_size = 20;
constexpr uint16_t magic_pe32 = 0x10b;
constexpr uint16_t magic_pe32_plus = 0x20b;
// NumberOfRvaAndSizes and the data directories, in PE32 and in PE32+.
constexpr uint32_t directory_count_at[2] = {92, 108};
// Both tables are indexed with wide_: false selects the PE32 offset, true the PE32+ one.
constexpr uint32_t directories_at[2] = {96, 112};
// Positions in the array of data directories, whose entries are eight bytes: an address, then a
// size.
constexpr uint32_t export_directory = 0;
constexpr uint32_t import_directory = 1;
constexpr uint32_t section_header_size = 40;
constexpr uint16_t file_is_dll = 0x2000;
constexpr uint32_t section_initialised_data = 0x00000040;
// Far more than any file built here has; a bound on reading a malformed table.
constexpr uint32_t table_limit = 100000;

std::string hex(uint32_t value) {
    static const char digits[] = "0123456789abcdef";
    std::string text = "0x";
    bool started = false;
    for (int shift = 28; shift >= 0; shift -= 4) {
        const unsigned digit = (value >> shift) & 0xf;
        // Leading zeros are skipped, but the last digit is written regardless, so 0 gives "0x0"
        // and 0x10b gives "0x10b".
        if (digit != 0 || started || shift == 0) {
            text += digits[digit];
            started = true;
        }
    }
    return text;
}

std::string read_bytes(const std::filesystem::path& path, bool& read) {
    std::ifstream in(path, std::ios::binary);
    // Taken before any byte is read, so it tells whether the file opened. An empty file counts as
    // opened and is refused later for its missing MZ header.
    read = static_cast<bool>(in);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

// Compares without regard to case, as Windows does for DLL names. The casts are needed because
// std::tolower is undefined for negative char values.
bool same_name(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

pe_image::pe_image(const std::filesystem::path& path) : file_(path.string()) {
    bool opened = false;
    bytes_ = read_bytes(path, opened);
    if (!opened) {
        fail("cannot be read");
        return;
    }
    read();
}

pe_image::pe_image(std::string bytes, std::string file) : file_(std::move(file)), bytes_(std::move(bytes)) {
    read();
}

bool pe_image::fail(const std::string& what) {
    // The first message is kept, since it is nearest the cause. Returning false lets the parsing
    // methods write `return fail(...)`.
    if (error_.empty()) error_ = file_ + ": " + what;
    return false;
}

// Gives the first match, or null when there is none. The pointer refers into imports_, so it must
// not outlive this image.
const pe_import* pe_image::import_of(const std::string& dll) const {
    for (const pe_import& entry : imports_) {
        if (same_name(entry.dll, dll)) return &entry;
    }
    return nullptr;
}

// Finds the first text that starts with `prefix` in a section of initialised data, and returns it
// up to its terminating NUL: searching "ab" where the data holds "xxabc" and a NUL gives "abc". An
// empty prefix finds nothing, and has to be refused because prefix[0] is what the search looks
// for.
std::optional<pe_image::found_text> pe_image::find_text(const std::string& prefix) const {
    if (prefix.empty()) return std::nullopt;
    for (const pe_section& section : sections_) {
        if ((section.characteristics & section_initialised_data) == 0) continue;
        const char* begin = bytes_.data() + section.file_offset;
        const char* end = begin + section.file_size;
        for (const char* at = begin; at + prefix.size() <= end; ++at) {
            // Jumps to the next place where the first byte occurs. A null result, or too few bytes
            // left for the prefix, ends this section and moves on to the next.
            at = static_cast<const char*>(std::memchr(at, prefix[0], static_cast<std::size_t>(end - at)));
            if (at == nullptr || at + prefix.size() > end) break;
            if (std::memcmp(at, prefix.data(), prefix.size()) != 0) continue;
            const void* nul = std::memchr(at, '\0', static_cast<std::size_t>(end - at));
            // A match with no NUL before the section's end is not a complete text, so it is passed
            // over.
            if (nul == nullptr) continue;
            return found_text{section.name, std::string(at, static_cast<const char*>(nul))};
        }
    }
    return std::nullopt;
}

// Translates an address of the loaded image to a file offset, provided `count` bytes from there
// lie within one section's file data. With a section at 0x1000, file offset 0x400 and size 0x200,
// address 0x1010 gives 0x410, but four bytes at 0x11fe do not fit.
std::optional<uint32_t> pe_image::offset_of(uint32_t rva, uint32_t count) const {
    for (const pe_section& section : sections_) {
        if (rva < section.rva) continue;
        const uint32_t inside = rva - section.rva;
        // The first test keeps the subtraction in the second from wrapping below zero.
        if (inside < section.file_size && count <= section.file_size - inside) return section.file_offset + inside;
    }
    return std::nullopt;
}

std::optional<uint64_t> pe_image::number_at(uint32_t rva, unsigned width) const {
    const std::optional<uint32_t> offset = offset_of(rva, width);
    if (!offset) return std::nullopt;
    return little_endian(bytes_.data() + *offset, width);
}

std::optional<std::string> pe_image::text_at(uint32_t rva) const {
    const std::optional<uint32_t> offset = offset_of(rva, 1);
    if (!offset) return std::nullopt;
    // offset_of checked one byte; the text must end inside the same section's data.
    for (const pe_section& section : sections_) {
        if (*offset < section.file_offset || *offset >= section.file_offset + section.file_size) continue;
        const char* begin = bytes_.data() + *offset;
        const char* end = bytes_.data() + section.file_offset + section.file_size;
        // The search stops at the end of the section's data, so an unterminated text gives no
        // value instead of running into the bytes that follow.
        const void* nul = std::memchr(begin, '\0', static_cast<std::size_t>(end - begin));
        if (nul == nullptr) return std::nullopt;
        return std::string(begin, static_cast<const char*>(nul));
    }
    return std::nullopt;
}

bool pe_image::read() {
    // Subtracting from the buffer size, instead of adding offset and size, means that large values
    // taken from the file cannot wrap around and appear to fit. The two readers below check
    // nothing, so a range must pass this test before they touch it.
    auto fits = [&](uint64_t offset, uint64_t size) { return offset <= bytes_.size() && size <= bytes_.size() - offset; };
    auto half = [&](uint32_t offset) { return static_cast<uint16_t>(little_endian(bytes_.data() + offset, 2)); };
    auto word = [&](uint32_t offset) { return static_cast<uint32_t>(little_endian(bytes_.data() + offset, 4)); };

    if (bytes_.size() < 2 || bytes_[0] != 'M' || bytes_[1] != 'Z') return fail("not a Windows executable (no MZ header)");
    if (!fits(0, dos_header_size)) return fail("the file ends too early (the DOS header)");
    const uint32_t pe = word(dos_header_pe_offset);
    // The signature contains NUL bytes, hence memcmp with a length and not a string comparison.
    if (!fits(pe, 4) || std::memcmp(bytes_.data() + pe, "PE\0\0", 4) != 0) {
        return fail("not a PE file (no \"PE\" signature at " + hex(pe) + ")");
    }
    const uint32_t file_header = pe + 4;
    if (!fits(file_header, file_header_size)) return fail("the file ends too early (the file header)");
    machine_ = half(file_header);
    const uint16_t section_count = half(file_header + 2);
    const uint16_t optional_size = half(file_header + 16);
    is_dll_ = (half(file_header + 18) & file_is_dll) != 0;

    const uint32_t optional = file_header + file_header_size;
    // At least two bytes are required because the magic is read next, and that decides how long
    // the header really has to be.
    if (!fits(optional, optional_size) || optional_size < 2) return fail("the file ends too early (the optional header)");
    const uint16_t magic = half(optional);
    if (magic != magic_pe32 && magic != magic_pe32_plus) return fail("an unknown optional header magic " + hex(magic));
    wide_ = magic == magic_pe32_plus;
    // The directory count lies just before the directories, so this test also covers reading it.
    if (optional_size < directories_at[wide_]) return fail("the optional header is too short for its data directories");
    const uint32_t directory_count = word(optional + directory_count_at[wide_]);
    // Leaves address and size at 0 when the directory is absent, either by the file's own count or
    // because its entry would pass the end of the optional header. In PE32+ the import entry is at
    // 112 + 8 = 120.
    auto directory = [&](uint32_t index, uint32_t& rva, uint32_t& size) {
        rva = size = 0;
        const uint32_t at = optional + directories_at[wide_] + index * 8;
        if (index >= directory_count || at + 8 > optional + optional_size) return;
        rva = word(at);
        size = word(at + 4);
    };

    // The table follows the optional header at the length the file states, not at a fixed size.
    const uint32_t section_table = optional + optional_size;
    if (!fits(section_table, uint64_t{section_count} * section_header_size)) {
        return fail("the file ends too early (the section table)");
    }
    for (uint32_t i = 0; i < section_count; ++i) {
        const uint32_t at = section_table + i * section_header_size;
        pe_section section;
        const char* name = bytes_.data() + at;
        // A name that uses all eight bytes has no NUL, so the length is limited to eight.
        section.name.assign(name, strnlen(name, 8));
        section.virtual_size = word(at + 8);
        section.rva = word(at + 12);
        section.file_size = word(at + 16);
        section.file_offset = word(at + 20);
        section.characteristics = word(at + 36);
        // A section without file data may carry a meaningless offset and is exempt. For the
        // others, this check is what lets the lookup methods read section data without testing
        // against the buffer again.
        if (section.file_size != 0 && !fits(section.file_offset, section.file_size)) {
            return fail("the file ends too early (section " + section.name + ")");
        }
        // Bytes beyond the virtual size are file padding, not part of the loaded image.
        if (section.virtual_size != 0 && section.virtual_size < section.file_size) {
            // For example, a virtual size of 0x1a4 with 0x200 bytes in the file leaves 0x1a4 to
            // search.
            section.file_size = section.virtual_size;
        }
        sections_.push_back(section);
    }

    uint32_t rva = 0;
    uint32_t size = 0;
    directory(export_directory, rva, size);
    // An address of 0 means the file has no such table, which is not an error; the list just stays
    // empty.
    if (rva != 0 && !read_exports(rva, size)) return false;
    directory(import_directory, rva, size);
    if (rva != 0 && !read_imports(rva)) return false;
    return true;
}

bool pe_image::read_exports(uint32_t rva, uint32_t size) {
    // Forty bytes is the whole directory, whose last field read here starts at offset 36. The
    // reader below dereferences its result on the strength of this check.
    if (!offset_of(rva, 40)) return fail("the export directory at " + hex(rva) + " lies outside every section");
    auto word = [&](uint32_t at) { return static_cast<uint32_t>(*number_at(at, 4)); };
    const uint32_t name_rva = word(rva + 12);
    const uint32_t base = word(rva + 16);
    const uint32_t function_count = word(rva + 20);
    const uint32_t name_count = word(rva + 24);
    const uint32_t functions = word(rva + 28);
    const uint32_t names = word(rva + 32);
    const uint32_t ordinals = word(rva + 36);
    // Has to come before the vector below is sized, because both counts are taken from the file
    // unverified.
    if (function_count > table_limit || name_count > table_limit) {
        return fail("the export directory claims " + std::to_string(function_count) + " functions and " +
                    std::to_string(name_count) + " names");
    }
    const std::optional<std::string> dll_name = text_at(name_rva);
    if (!dll_name) return fail("the export directory's DLL name at " + hex(name_rva) + " lies outside every section");
    exported_name_ = *dll_name;

    // Indexed by function, not by name. A function exported by ordinal alone keeps an empty name.
    std::vector<std::string> name_of(function_count);
    for (uint32_t i = 0; i < name_count; ++i) {
        const std::optional<uint64_t> name_at = number_at(names + 4 * i, 4);
        // The name table and this one run in parallel, with entries of four and two bytes. The
        // value is an index into the function table without the ordinal base: with base 1, index 2
        // is ordinal 3.
        const std::optional<uint64_t> index = number_at(ordinals + 2 * i, 2);
        if (!name_at || !index) return fail("export name " + std::to_string(i) + " lies outside every section");
        const std::optional<std::string> name = text_at(static_cast<uint32_t>(*name_at));
        if (!name) {
            return fail("export name " + std::to_string(i) + " at " + hex(static_cast<uint32_t>(*name_at)) +
                        " lies outside every section");
        }
        if (*index >= function_count) {
            return fail("export '" + *name + "' names function " + std::to_string(*index) + " of " +
                        std::to_string(function_count));
        }
        name_of[*index] = *name;
    }
    for (uint32_t i = 0; i < function_count; ++i) {
        const std::optional<uint64_t> address = number_at(functions + 4 * i, 4);
        if (!address) return fail("export address " + std::to_string(i) + " lies outside every section");
        if (*address == 0) continue;  // an unused ordinal
        pe_export entry;
        entry.name = name_of[i];
        entry.ordinal = base + i;
        entry.rva = static_cast<uint32_t>(*address);
        // An address inside the export directory itself leads to the text of a forward to another
        // DLL, not to code. With the directory at 0x2000 and size 0x100, 0x2080 is forwarded and
        // 0x2100 is not. The 64-bit sum cannot wrap.
        entry.forwarded = *address >= rva && *address < uint64_t{rva} + size;
        exports_.push_back(entry);
    }
    return true;
}

bool pe_image::read_imports(uint32_t rva) {
    // The entries of a lookup table are as wide as an address of the image.
    const unsigned width = wide_ ? 8 : 4;
    // The top bit of an entry marks an import by ordinal: bit 31 for four-byte entries, bit 63 for
    // eight-byte ones.
    const uint64_t by_ordinal = uint64_t{1} << (8 * width - 1);
    for (uint32_t i = 0;; ++i) {
        // The directory is walked until its null descriptor, not by a stated size, so this bound
        // ends the loop when a malformed file has none.
        if (i > table_limit) return fail("the import directory has no end");
        const uint32_t at = rva + 20 * i;
        if (!offset_of(at, 20)) return fail("import descriptor " + std::to_string(i) + " lies outside every section");
        const auto lookup = static_cast<uint32_t>(*number_at(at, 4));
        const auto name_rva = static_cast<uint32_t>(*number_at(at + 12, 4));
        const auto thunks = static_cast<uint32_t>(*number_at(at + 16, 4));
        if (lookup == 0 && name_rva == 0 && thunks == 0) break;  // the closing null descriptor
        pe_import entry;
        const std::optional<std::string> dll = text_at(name_rva);
        if (!dll) return fail("import descriptor " + std::to_string(i) + " names a DLL outside every section");
        entry.dll = *dll;
        // When a descriptor has no lookup table, the address table is walked in its place.
        const uint32_t table = lookup != 0 ? lookup : thunks;
        for (uint32_t k = 0;; ++k) {
            if (k > table_limit) return fail("the imports from " + entry.dll + " have no end");
            const std::optional<uint64_t> thunk = number_at(table + width * k, width);
            if (!thunk) return fail("import " + std::to_string(k) + " from " + entry.dll + " lies outside every section");
            if (*thunk == 0) break;
            if ((*thunk & by_ordinal) != 0) {
                // The ordinal is in the low 16 bits, so the four-byte entry 0x80000011 becomes
                // "#17".
                entry.names.push_back("#" + std::to_string(*thunk & 0xffff));
                continue;
            }
            // The name follows a two-byte hint.
            const std::optional<std::string> name = text_at(static_cast<uint32_t>(*thunk) + 2);
            if (!name) {
                return fail("import " + std::to_string(k) + " from " + entry.dll + " has its name outside every section");
            }
            entry.names.push_back(*name);
        }
        // Added once its list of names is complete, so a failure midway leaves this DLL out of
        // imports_.
        imports_.push_back(entry);
    }
    return true;
}

}  // namespace vrix_host::validate
