/*
 * Opens a shared library at run time, with LoadLibraryA on Windows and dlopen elsewhere, and keeps
 * its handle and the entry function found in it. The constructor does all the loading, create()
 * only calls the entry, and the destructor unloads. A script's code lives in the library, so
 * destroy every script before this object.
 */
#include "script_library.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace vrix_test {

script_library::script_library(const std::string& path) {
#if defined(_WIN32)
    HMODULE module = LoadLibraryA(path.c_str());
    if (module == nullptr) {
        error_ = "cannot load '" + path + "' (error " + std::to_string(GetLastError()) + ")";
        return;
    }
    handle_ = module;
    entry_ = reinterpret_cast<load_vrix_client_script_fn>(
        reinterpret_cast<void*>(GetProcAddress(module, "load_vrix_client_script")));
#else
    handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle_ == nullptr) {
        const char* why = dlerror();
        error_ = "cannot load '" + path + "': " + (why ? why : "unknown error");
        return;
    }
    entry_ = reinterpret_cast<load_vrix_client_script_fn>(dlsym(handle_, "load_vrix_client_script"));
#endif
    // The handle stays set here, so the destructor still unloads a library that opened without the
    // entry.
    if (entry_ == nullptr) error_ = "'" + path + "' does not export load_vrix_client_script";
}

script_library::~script_library() {
    if (handle_ == nullptr) return;
#if defined(_WIN32)
    FreeLibrary(static_cast<HMODULE>(handle_));
#else
    dlclose(handle_);
#endif
}

vrix_client_callback* script_library::create(vrix_client_callback* host, const char* path) const {
    return entry_ ? entry_(host, path) : nullptr;
}

}  // namespace vrix_test
