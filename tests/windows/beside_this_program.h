// The Windows build puts every program and DLL in one folder; the tests find the files they
// check beside their own program, as the Windows loader finds a program's DLLs.
#pragma once

#include <string>
#include <vector>

namespace vrix_windows_test {

// The folder of the running program, ending with a backslash.
std::string programFolder();
// `name` in the folder of the running program.
std::string besideThisProgram(const std::string& name);
// The names of every .exe and .dll in the folder of the running program, sorted.
std::vector<std::string> programsAndDllsBesideThisProgram();
// The system folder of Windows, where its own DLLs are, ending with a backslash.
std::string systemFolder();
// Whether a file of that name exists.
bool fileExists(const std::string& path);

}  // namespace vrix_windows_test
