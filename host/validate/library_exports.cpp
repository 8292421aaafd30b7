/*
 * Lists the names a shared library exports by reading the file's bytes, without loading it, so no
 * code of the library runs. library_exports() reads the whole file into memory, and exports_in()
 * picks the ELF or the PE reader by the first bytes. The ELF reader goes from the section headers
 * to the dynamic symbol table and its string table; the PE one leaves the parsing to pe_image.
 * Anything that cannot be read ends in an exports_error that names the file.
 */
#include "validate/library_exports.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>

#if defined(__GNUC__)
#include <cxxabi.h>
#endif

#include "validate/little_endian.h"
#include "validate/pe_image.h"

namespace vrix_host::validate {

namespace {

// Reads little-endian integers at offsets of the file; an offset beyond its end is an error.
class bytes_reader {
public:
    // Keeps references only, so the bytes and the file name must outlive the reader.
    bytes_reader(const std::string& bytes, const std::string& file) : bytes_(bytes), file_(file) {}

    uint64_t number(uint64_t offset, unsigned width) const {
        need(offset, width);
        return little_endian(bytes_.data() + offset, width);
    }
    uint32_t u16(uint64_t offset) const { return static_cast<uint32_t>(number(offset, 2)); }
    uint32_t u32(uint64_t offset) const { return static_cast<uint32_t>(number(offset, 4)); }
    uint64_t u64(uint64_t offset) const { return number(offset, 8); }
    // The NUL-terminated text at `offset`.
    std::string text(uint64_t offset) const {
        need(offset, 1);
        const std::size_t end = bytes_.find('\0', offset);
        if (end == std::string::npos) fail("a name runs to the end of the file");
        return bytes_.substr(offset, end - offset);
    }
    [[noreturn]] void fail(const std::string& why) const { throw exports_error(file_ + ": " + why); }

private:
    void need(uint64_t offset, uint64_t width) const {
        // Subtracts instead of adding offset and width, as a huge offset from a damaged file could
        // make the sum wrap round. In a file of 100 bytes, offset 98 with width 4 fails, because
        // only 2 bytes are left.
        if (offset > bytes_.size() || width > bytes_.size() - offset) fail("the file ends too early");
    }

    const std::string& bytes_;
    const std::string& file_;
};

std::vector<std::string> elf_exports(const bytes_reader& r) {
    constexpr uint32_t sht_dynsym = 11;
    constexpr uint32_t shn_undef = 0;
    const bool wide = r.number(4, 1) == 2;  // ELFCLASS64
    if (r.number(5, 1) != 1) r.fail("a big-endian ELF file, which this reader does not read");
    const uint64_t section_table = wide ? r.u64(0x28) : r.u32(0x20);
    const uint32_t section_size = r.u16(wide ? 0x3A : 0x2E);
    const uint32_t sections = r.u16(wide ? 0x3C : 0x30);
    // One section header: type, link, offset, size and entry size of the table it describes.
    struct section {
        uint32_t type, link;
        uint64_t offset, size, entry;
    };
    auto header = [&](uint32_t index) {
        // The index is widened before it is multiplied, so the product is not cut to 32 bits. With
        // a table at 1000 and headers of 64 bytes, header 3 starts at 1192.
        const uint64_t at = section_table + uint64_t{index} * section_size;
        if (wide) return section{r.u32(at + 4), r.u32(at + 40), r.u64(at + 24), r.u64(at + 32), r.u64(at + 56)};
        return section{r.u32(at + 4), r.u32(at + 24), r.u32(at + 16), r.u32(at + 20), r.u32(at + 36)};
    };
    std::vector<std::string> names;
    for (uint32_t i = 0; i < sections; ++i) {
        const section symbols = header(i);
        // An entry size of zero would keep the loop below on the same symbol for ever.
        if (symbols.type != sht_dynsym || symbols.entry == 0) continue;
        if (symbols.link >= sections) r.fail("the dynamic symbol table names no string table");
        const section strings = header(symbols.link);
        for (uint64_t at = symbols.offset; at + symbols.entry <= symbols.offset + symbols.size; at += symbols.entry) {
            const uint32_t name = r.u32(at);
            const uint32_t info = static_cast<uint32_t>(r.number(at + (wide ? 4 : 12), 1));
            const uint32_t other = static_cast<uint32_t>(r.number(at + (wide ? 5 : 13), 1));
            const uint32_t index = r.u16(at + (wide ? 6 : 14));
            // An info byte of 0x12 gives binding 1 and type 2, a global function.
            const uint32_t binding = info >> 4;     // 1 global, 2 weak, 10 unique
            const uint32_t type = info & 0xf;       // 3 section, 4 file
            const uint32_t visibility = other & 3;  // 0 default, 3 protected
            // An undefined index marks a symbol the library imports from elsewhere.
            if (index == shn_undef || name == 0 || type == 3 || type == 4) continue;
            if (binding != 1 && binding != 2 && binding != 10) continue;
            // Leaves out internal (1) and hidden (2) symbols, which other modules cannot link to.
            if (visibility != 0 && visibility != 3) continue;
            if (name >= strings.size) r.fail("a symbol name lies outside the string table");
            names.push_back(r.text(strings.offset + name));
        }
        return names;
    }
    // Also reached when the file has no section headers, since the loop then never runs.
    r.fail("the ELF file has no dynamic symbol table");
}

// The named exports of a PE file's export table, as the Windows form's tests read them too.
std::vector<std::string> pe_exports(const std::string& bytes, const std::string& file) {
    const pe_image image(bytes, file);
    if (!image.ok()) throw exports_error(image.error());
    std::vector<std::string> names;
    for (const pe_export& e : image.exports()) {
        // Windows lets a library export a function by number alone; such an entry has no name to
        // list.
        if (!e.name.empty()) names.push_back(e.name);
    }
    return names;
}

}  // namespace

std::vector<std::string> exports_in(const std::string& bytes, const std::string& file) {
    const bytes_reader r(bytes, file);
    // The literal is split because "\x7fE" would be read as one longer hex escape.
    if (bytes.size() >= 4 && bytes.compare(0, 4, "\x7f" "ELF") == 0) return elf_exports(r);
    if (bytes.size() >= 2 && bytes.compare(0, 2, "MZ") == 0) return pe_exports(bytes, file);
    r.fail("neither an ELF nor a PE file");
}

std::vector<std::string> library_exports(const std::filesystem::path& library) {
    // Binary mode keeps Windows from translating line ends, which would shift the offsets.
    std::ifstream in(library, std::ios::binary);
    if (!in) throw exports_error(library.string() + ": cannot be read");
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return exports_in(bytes, library.string());
}

std::string readable_symbol(const std::string& name) {
#if defined(__GNUC__)
    int status = 0;
    // The demangler returns memory from malloc, hence std::free as the deleter. It turns "_Z3foov"
    // into "foo()"; a name it cannot decode is returned unchanged below.
    std::unique_ptr<char, void (*)(void*)> text(abi::__cxa_demangle(name.c_str(), nullptr, nullptr, &status),
                                                std::free);
    if (status == 0 && text) return text.get();
#endif
    return name;
}

}  // namespace vrix_host::validate
