// The tables of a 32-bit Windows executable or DLL (PE32) that the Windows loader works from,
// read from the file itself: the export table (what GetProcAddress finds), the import table
// (which DLLs the loader must find and which names it binds in each), and the sections.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vrix_windows_test {

struct pe_section {
    std::string name;
    uint32_t rva = 0;
    uint32_t virtualSize = 0;
    uint32_t fileOffset = 0;
    uint32_t fileSize = 0;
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
    // Reads `path`. On a missing or malformed file `ok()` is false and `error()` says what
    // was wrong, naming the file.
    explicit pe_image(const std::string& path);

    bool ok() const { return error_.empty(); }
    const std::string& error() const { return error_; }

    uint16_t machine() const { return machine_; }  // 0x14c: 32-bit x86
    bool isDll() const { return isDll_; }
    // The DLL's own name as its export table gives it; empty without an export table.
    const std::string& exportedName() const { return exportedName_; }
    // Every entry of the export address table that is in use, named or by ordinal only.
    const std::vector<pe_export>& exports() const { return exports_; }
    const std::vector<pe_import>& imports() const { return imports_; }
    const std::vector<pe_section>& sections() const { return sections_; }

    // The import entry of `dll` (compared without letter case, as the loader does), if any.
    const pe_import* importOf(const std::string& dll) const;
    // The first NUL-terminated text that begins with `prefix` in a section of initialised
    // data, with the name of that section.
    struct found_text {
        std::string section;
        std::string text;
    };
    std::optional<found_text> findText(const std::string& prefix) const;

private:
    bool read();
    bool readExports(uint32_t rva, uint32_t size);
    bool readImports(uint32_t rva);
    // The file offset of `count` bytes at `rva`, when they all lie in one section's file data.
    std::optional<uint32_t> offsetOf(uint32_t rva, uint32_t count) const;
    std::optional<std::string> textAt(uint32_t rva) const;
    std::optional<uint32_t> wordAt(uint32_t rva) const;
    std::optional<uint16_t> halfAt(uint32_t rva) const;
    bool fail(const std::string& what);

    std::string path_;
    std::vector<char> file_;
    std::string error_;
    uint16_t machine_ = 0;
    bool isDll_ = false;
    std::string exportedName_;
    std::vector<pe_export> exports_;
    std::vector<pe_import> imports_;
    std::vector<pe_section> sections_;
};

// The file name part of a path, e.g. "j8_xy.dll".
std::string fileName(const std::string& path);
// `a` and `b` equal without regard to ASCII letter case.
bool sameName(const std::string& a, const std::string& b);

}  // namespace vrix_windows_test
