#include "model/loader.h"

#if defined(_WIN32)
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace vrix_host {

panel_library::panel_library(const std::filesystem::path& path) : path_(path) {
    if (!std::filesystem::exists(path)) {
        throw load_error("panel library " + path.string() + " does not exist");
    }
#if defined(_WIN32)
    // The Windows loader: the DLLs the panel imports (vrix_string.dll) are found beside the
    // panel first, then beside this program and in the system folders.
    const std::filesystem::path full = std::filesystem::absolute(path);
    HMODULE module = LoadLibraryExW(full.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (module == nullptr) {
        throw load_error("panel library " + path.string() + " does not load: Windows error " +
                         std::to_string(GetLastError()));
    }
    FARPROC symbol = GetProcAddress(module, entry_function_name);
    if (symbol == nullptr) {
        FreeLibrary(module);
        throw load_error("panel library " + path.string() + " does not export " + entry_function_name +
                         ": it is not a panel script");
    }
    handle_ = module;
    entry_ = reinterpret_cast<load_vrix_client_script_fn>(reinterpret_cast<void*>(symbol));
#else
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
#endif
}

panel_library::~panel_library() {
    if (handle_ == nullptr) return;
#if defined(_WIN32)
    FreeLibrary(static_cast<HMODULE>(handle_));
#else
    dlclose(handle_);
#endif
}

}  // namespace vrix_host
