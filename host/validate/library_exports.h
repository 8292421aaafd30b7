// The names a library file exports, read from the file itself: the defined, visible symbols of
// an ELF file's dynamic symbol table, or the named exports of a PE file's export table (read by
// pe_image). The
// validator reads the file without loading it, so what it finds says nothing of what the
// library's code does.
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace vrix_host::validate {

// The file cannot be read, or is neither an ELF nor a PE file the reader knows.
class exports_error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The exported names in the order the file lists them. Throws exports_error.
std::vector<std::string> library_exports(const std::filesystem::path& library);

// The same, from the bytes of a file; `file` names it in errors.
std::vector<std::string> exports_in(const std::string& bytes, const std::string& file);

// A C++ name in readable form ("std::string::_M_dispose()"), or the name as it is.
std::string readable_symbol(const std::string& name);

}  // namespace vrix_host::validate
