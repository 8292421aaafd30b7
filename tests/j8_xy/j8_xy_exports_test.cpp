// The panel library exports exactly one symbol, load_vrix_client_script, under its plain name.
// The dynamic symbol table of the built library is read directly from the ELF file: a defined
// global or weak symbol there is an export; undefined entries are imports (the string library,
// the debugger output, the C and C++ runtimes) and are allowed. With the sanitizers the library
// only imports their runtime (__asan_*, __ubsan_*), which the program carries, so the sanitizer
// build needs no exception here: any defined sanitizer symbol would be a real export.
#include <gtest/gtest.h>

#if defined(__ELF__)
#include <elf.h>
#endif

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

#if defined(__ELF__)

struct elf_symbol {
    std::string name;
    bool defined;
    unsigned binding;
    unsigned visibility;
};

// Reads the .dynsym table of an ELF file of either class. On a malformed file `error` says
// what was wrong.
template <typename Ehdr, typename Shdr, typename Sym>
std::vector<elf_symbol> dynamicSymbols(const std::vector<char>& file, std::string& error) {
    std::vector<elf_symbol> symbols;
    auto fits = [&](std::size_t offset, std::size_t size) {
        return offset <= file.size() && size <= file.size() - offset;
    };
    Ehdr header;
    if (!fits(0, sizeof header)) {
        error = "file shorter than its ELF header";
        return symbols;
    }
    std::memcpy(&header, file.data(), sizeof header);
    if (header.e_shentsize != sizeof(Shdr) ||
        !fits(header.e_shoff, std::size_t{header.e_shnum} * sizeof(Shdr))) {
        error = "section header table out of the file";
        return symbols;
    }
    auto section = [&](std::size_t index) {
        Shdr s;
        std::memcpy(&s, file.data() + header.e_shoff + index * sizeof(Shdr), sizeof s);
        return s;
    };
    bool found = false;
    for (std::size_t i = 0; i < header.e_shnum; ++i) {
        const Shdr table = section(i);
        if (table.sh_type != SHT_DYNSYM) continue;
        found = true;
        if (table.sh_link >= header.e_shnum || table.sh_entsize != sizeof(Sym) ||
            !fits(table.sh_offset, table.sh_size)) {
            error = ".dynsym out of the file";
            return symbols;
        }
        const Shdr strings = section(table.sh_link);
        if (!fits(strings.sh_offset, strings.sh_size)) {
            error = ".dynstr out of the file";
            return symbols;
        }
        for (std::size_t k = 1; k < table.sh_size / sizeof(Sym); ++k) {  // entry 0 is null
            Sym sym;
            std::memcpy(&sym, file.data() + table.sh_offset + k * sizeof(Sym), sizeof sym);
            if (sym.st_name >= strings.sh_size) {
                error = "symbol name out of .dynstr";
                return symbols;
            }
            const char* name = file.data() + strings.sh_offset + sym.st_name;
            const std::size_t room = strings.sh_size - sym.st_name;
            symbols.push_back({std::string(name, strnlen(name, room)), sym.st_shndx != SHN_UNDEF,
                               static_cast<unsigned>(sym.st_info >> 4),
                               static_cast<unsigned>(sym.st_other & 0x3)});
        }
    }
    if (!found) error = "no .dynsym section";
    return symbols;
}

std::vector<elf_symbol> dynamicSymbols(const std::string& path, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<char> file((std::istreambuf_iterator<char>(in)),
                                 std::istreambuf_iterator<char>());
    if (file.size() < EI_NIDENT || std::memcmp(file.data(), ELFMAG, SELFMAG) != 0) {
        error = "'" + path + "' is not an ELF file";
        return {};
    }
    if (file[EI_CLASS] == ELFCLASS32) return dynamicSymbols<Elf32_Ehdr, Elf32_Shdr, Elf32_Sym>(file, error);
    if (file[EI_CLASS] == ELFCLASS64) return dynamicSymbols<Elf64_Ehdr, Elf64_Shdr, Elf64_Sym>(file, error);
    error = "'" + path + "' has an unknown ELF class";
    return {};
}

TEST(J8Exports, OnlyTheEntryFunctionIsExported) {
    std::string error;
    const std::vector<elf_symbol> symbols = dynamicSymbols(J8_XY_LIBRARY, error);
    ASSERT_TRUE(error.empty()) << error;

    std::vector<std::string> exports;
    bool entryFound = false;
    for (const elf_symbol& s : symbols) {
        // Local entries (section symbols) are no exports, undefined ones are imports, and a
        // hidden or internal definition cannot be bound from outside.
        if (!s.defined || s.binding == STB_LOCAL) continue;
        if (s.visibility == STV_HIDDEN || s.visibility == STV_INTERNAL) continue;
        exports.push_back(s.name);
        if (s.name == "load_vrix_client_script") {
            entryFound = true;
            EXPECT_EQ(s.binding, unsigned{STB_GLOBAL}) << "the entry function must be global";
        }
    }
    EXPECT_TRUE(entryFound) << J8_XY_LIBRARY << " does not export load_vrix_client_script";
    for (const std::string& name : exports) {
        EXPECT_EQ(name, "load_vrix_client_script") << J8_XY_LIBRARY << " also exports " << name;
    }
}

// The library imports the string library rather than carrying a copy of it.
TEST(J8Exports, ImportsTheStringLibrary) {
    std::string error;
    const std::vector<elf_symbol> symbols = dynamicSymbols(J8_XY_LIBRARY, error);
    ASSERT_TRUE(error.empty()) << error;
    bool importsString = false;
    for (const elf_symbol& s : symbols) {
        if (!s.defined && s.name.find("vrix_string") != std::string::npos) importsString = true;
        if (s.defined && s.binding != STB_LOCAL && s.name.find("vrix_string") != std::string::npos) {
            ADD_FAILURE() << J8_XY_LIBRARY << " defines string library symbol " << s.name;
        }
    }
    EXPECT_TRUE(importsString) << J8_XY_LIBRARY << " imports nothing of vrix_string";
}

#else

TEST(J8Exports, OnlyTheEntryFunctionIsExported) {
    GTEST_SKIP() << "the export check reads ELF libraries only";
}

#endif

}  // namespace
