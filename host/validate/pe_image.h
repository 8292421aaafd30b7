// The tables of a Windows executable or DLL (PE32, and PE32+ of 64-bit Windows) that the Windows
// loader works from, read from the file itself without loading it: the export table (what
// GetProcAddress finds), the import table (which DLLs the loader must find and which names it
// binds in each) and the sections. The validator reads the exports of a panel DLL with it; the
// Windows form's tests read the built files' tables.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace vrix_host::validate {

struct pe_section {
    std::string name;
    uint32_t rva = 0;
    uint32_t virtual_size = 0;
    uint32_t file_offset = 0;
    uint32_t file_size = 0;  // of the loaded image: file padding past the virtual size is left out
    uint32_t characteristics = 0;
};

struct pe_export {
    std::string name;  // empty for an export by ordinal only
    uint32_t ordinal = 0;
    uint32_t rva = 0;
    bool forwarded = false;  // the entry names another DLL's export instead of code here
};

struct pe_import {
    std::string dll;                 // as the file spells it, e.g. "KERNEL32.dll"
    std::vector<std::string> names;  // imported names; "#N" for an import by ordinal N
};

class pe_image {
public:
    // Reads the file at `path`, or the bytes of a file that `file` names. On a missing or
    // malformed file ok() is false and error() says what was wrong, beginning with the file's
    // name: "x.dll: the file ends too early (the section table)"; a file cut short says "the
    // file ends too early", one that is no PE file "not a PE file" or "not a Windows
    // executable".
    explicit pe_image(const std::filesystem::path& path);
    pe_image(std::string bytes, std::string file);

    bool ok() const { return error_.empty(); }
    const std::string& error() const { return error_; }

    uint16_t machine() const { return machine_; }  // 0x14c: 32-bit x86; 0x8664: x86-64
    bool wide() const { return wide_; }            // PE32+
    bool is_dll() const { return is_dll_; }
    // The DLL's own name as its export table gives it; empty without an export table.
    const std::string& exported_name() const { return exported_name_; }
    // Every entry of the export address table that is in use, named or by ordinal only, in
    // ordinal order.
    const std::vector<pe_export>& exports() const { return exports_; }
    const std::vector<pe_import>& imports() const { return imports_; }
    const std::vector<pe_section>& sections() const { return sections_; }

    // The import entry of `dll` (compared without letter case, as the loader does), if any.
    const pe_import* import_of(const std::string& dll) const;
    // The first NUL-terminated text that begins with `prefix` in a section of initialised
    // data, with the name of that section.
    struct found_text {
        std::string section;
        std::string text;
    };
    std::optional<found_text> find_text(const std::string& prefix) const;

private:
    bool read();
    bool read_exports(uint32_t rva, uint32_t size);
    bool read_imports(uint32_t rva);
    // The file offset of `count` bytes at `rva`, when they all lie in one section's file data.
    std::optional<uint32_t> offset_of(uint32_t rva, uint32_t count) const;
    std::optional<std::string> text_at(uint32_t rva) const;
    std::optional<uint64_t> number_at(uint32_t rva, unsigned width) const;
    bool fail(const std::string& what);

    std::string file_;
    std::string bytes_;
    std::string error_;
    uint16_t machine_ = 0;
    bool wide_ = false;
    bool is_dll_ = false;
    std::string exported_name_;
    std::vector<pe_export> exports_;
    std::vector<pe_import> imports_;
    std::vector<pe_section> sections_;
};

// `a` and `b` equal without regard to ASCII letter case, as Windows compares file names.
bool same_name(const std::string& a, const std::string& b);

}  // namespace vrix_host::validate
