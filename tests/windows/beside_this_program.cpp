/*
 * Builds paths from the location of the running executable and from the Windows system directory,
 * and lists or checks files there. Both folder functions return a trailing backslash, so callers
 * append a bare file name directly. The listing and the path builder both start from
 * programFolder, so the current directory does not matter as long as the module path contains a
 * folder.
 */
#include "beside_this_program.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <algorithm>

#include "validate/pe_image.h"

namespace vrix_windows_test {

using vrix_host::validate::same_name;

std::string programFolder() {
    char path[MAX_PATH];
    const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    const std::string self(path, length);
    const std::size_t slash = self.find_last_of("\\/");
    // The separator is kept: "C:\t\a.exe" gives "C:\t\".
    return slash == std::string::npos ? std::string(".\\") : self.substr(0, slash + 1);
}

std::string besideThisProgram(const std::string& name) { return programFolder() + name; }

std::vector<std::string> programsAndDllsBesideThisProgram() {
    std::vector<std::string> names;
    for (const char* pattern : {"*.exe", "*.dll"}) {
        WIN32_FIND_DATAA found;
        HANDLE search = FindFirstFileA((programFolder() + pattern).c_str(), &found);
        // A pattern without a match is not an error; the other pattern is still tried.
        if (search == INVALID_HANDLE_VALUE) continue;
        // FindFirstFileA has already filled in the first match, so the body runs before
        // FindNextFileA asks for another.
        do {
            const std::string name = found.cFileName;
            // FindFirstFile also matches longer extensions such as ".dll.a"; keep exact ones.
            const std::string ext = name.size() >= 4 ? name.substr(name.size() - 4) : "";
            if (same_name(ext, ".exe") || same_name(ext, ".dll")) names.push_back(name);
        } while (FindNextFileA(search, &found));
        FindClose(search);
    }
    // The search order depends on the file system; sorting by bytes makes it stable, with upper
    // case ahead of lower case.
    std::sort(names.begin(), names.end());
    return names;
}

std::string systemFolder() {
    char path[MAX_PATH];
    const UINT length = GetSystemDirectoryA(path, MAX_PATH);
    return std::string(path, length) + "\\";
}

bool fileExists(const std::string& path) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

}  // namespace vrix_windows_test
