#include "model/loader.h"

#include <dlfcn.h>

namespace vrix_host {

panel_library::panel_library(const std::filesystem::path& path) : path_(path) {
    if (!std::filesystem::exists(path)) {
        throw load_error("panel library " + path.string() + " does not exist");
    }
    // dlopen searches the library path for a bare name; a name with a folder is taken as it is.
    const std::string name = path.has_parent_path() ? path.string() : "./" + path.string();
    handle_ = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle_ == nullptr) {
        const char* why = dlerror();
        throw load_error("panel library " + path.string() + " does not load: " + (why ? why : "unknown reason"));
    }
    dlerror();
    void* symbol = dlsym(handle_, entry_function_name);
    if (symbol == nullptr) {
        dlclose(handle_);
        handle_ = nullptr;
        throw load_error("panel library " + path.string() + " does not export " + entry_function_name +
                         ": it is not a panel script");
    }
    entry_ = reinterpret_cast<load_vrix_client_script_fn>(symbol);
}

panel_library::~panel_library() {
    if (handle_ != nullptr) dlclose(handle_);
}

}  // namespace vrix_host
