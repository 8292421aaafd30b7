// Opens a panel script library by path and finds its one export, load_vrix_client_script.
// The library stays open as long as this object lives; the scripts it created must be
// destroyed before.
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>

#include "vrix_client_callback.h"

namespace vrix_host {

// The entry function every panel script library exports under this plain name.
using load_vrix_client_script_fn = vrix_client_callback* (*)(vrix_client_callback* host, const char* path);
inline constexpr const char* entry_function_name = "load_vrix_client_script";

// A library that does not load, or lacks the export.
class load_error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class panel_library {
public:
    // Throws load_error naming the library and what went wrong.
    explicit panel_library(const std::filesystem::path& path);
    ~panel_library();
    panel_library(const panel_library&) = delete;
    panel_library& operator=(const panel_library&) = delete;

    const std::filesystem::path& path() const { return path_; }
    load_vrix_client_script_fn entry() const { return entry_; }

private:
    std::filesystem::path path_;
    void* handle_ = nullptr;
    load_vrix_client_script_fn entry_ = nullptr;
};

}  // namespace vrix_host
