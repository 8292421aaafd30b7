// Loads a panel script library the way a host does: opens it by path, finds its one export
// load_vrix_client_script, creates the script and destroys it through its virtual destructor.
#pragma once

#include <string>

#include "vrix_client_callback.h"

namespace vrix_test {

using load_vrix_client_script_fn = vrix_client_callback* (*)(vrix_client_callback*, const char*);

class script_library {
public:
    // Opens `path`; on failure `error()` says why and `loaded()` is false.
    explicit script_library(const std::string& path);
    ~script_library();
    script_library(const script_library&) = delete;
    script_library& operator=(const script_library&) = delete;

    bool loaded() const { return entry_ != nullptr; }
    const std::string& error() const { return error_; }
    // Calls the entry function; null when the library did not load.
    vrix_client_callback* create(vrix_client_callback* host, const char* path) const;

private:
    void* handle_ = nullptr;
    load_vrix_client_script_fn entry_ = nullptr;
    std::string error_;
};

}  // namespace vrix_test
