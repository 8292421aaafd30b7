// The Windows form as the Windows loader sees it, read from the built files' own tables:
//   - the panel DLL exports load_vrix_client_script and nothing else, under that plain name,
//     with no stdcall or C++ decoration;
//   - it imports the string library vrix_string.dll, only names of that library's classes, and
//     every one of them is exported there;
//   - its diagnostic line goes to the system's own OutputDebugStringA (kernel32);
//   - the signature text sits in its initialised data;
//   - no program or DLL of the build needs a compiler DLL (libgcc, libstdc++, libwinpthread)
//     beside it: each imports only DLLs built here and DLLs of Windows itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "beside_this_program.h"
#include "validate/pe_image.h"

namespace {

using namespace vrix_windows_test;
using vrix_host::validate::pe_export;
using vrix_host::validate::pe_image;
using vrix_host::validate::pe_import;
using vrix_host::validate::same_name;

constexpr uint16_t machineX86 = 0x14c;
const char* const entryName = "load_vrix_client_script";
const char* const signaturePrefix =
    "VRIX_SIG,name=vrix_script_helper,type=LIB,version=4.8.6.0,date=16/06/2017,author=";

std::string listed(const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& name : names) text += (text.empty() ? "" : ", ") + name;
    return text.empty() ? "nothing" : text;
}

std::vector<std::string> exportNames(const pe_image& image) {
    std::vector<std::string> names;
    for (const pe_export& e : image.exports()) {
        names.push_back(e.name.empty() ? "#" + std::to_string(e.ordinal) : e.name);
    }
    return names;
}

class WindowsPanelTables : public testing::Test {
protected:
    WindowsPanelTables() : panel(besideThisProgram(J8_XY_DLL)), strings(besideThisProgram(VRIX_STRING_DLL)) {}
    pe_image panel;
    pe_image strings;
};

TEST_F(WindowsPanelTables, PanelIsA32BitDll) {
    ASSERT_TRUE(panel.ok()) << panel.error();
    EXPECT_TRUE(panel.is_dll()) << J8_XY_DLL << " is not marked as a DLL";
    EXPECT_EQ(panel.machine(), machineX86) << J8_XY_DLL << " is not built for 32-bit x86";
}

TEST_F(WindowsPanelTables, ExportsOnlyTheEntryFunctionUnderItsPlainName) {
    ASSERT_TRUE(panel.ok()) << panel.error();
    const std::vector<std::string> names = exportNames(panel);
    ASSERT_EQ(names, std::vector<std::string>{entryName})
        << J8_XY_DLL << " exports " << listed(names) << "; only " << entryName
        << " may be exported, with no decoration such as _" << entryName << "@8";
    EXPECT_FALSE(panel.exports()[0].forwarded)
        << J8_XY_DLL << " forwards " << entryName << " to another DLL";
    EXPECT_TRUE(same_name(panel.exported_name(), J8_XY_DLL))
        << J8_XY_DLL << " calls itself '" << panel.exported_name() << "' in its export table";
}

TEST_F(WindowsPanelTables, ImportsTheStringLibraryAndNothingElseOfOurs) {
    ASSERT_TRUE(panel.ok()) << panel.error();
    ASSERT_TRUE(strings.ok()) << strings.error();
    const pe_import* imported = panel.import_of(VRIX_STRING_DLL);
    std::vector<std::string> dlls;
    for (const pe_import& i : panel.imports()) dlls.push_back(i.dll);
    ASSERT_NE(imported, nullptr) << J8_XY_DLL << " does not import " << VRIX_STRING_DLL
                                 << "; it imports " << listed(dlls);
    EXPECT_FALSE(imported->names.empty()) << J8_XY_DLL << " binds no name of " << VRIX_STRING_DLL;

    // The string library's classes are vrix_string, vrix_stringlist and
    // vrix_stringlistIterator: every mangled name of theirs contains "vrix_string".
    std::vector<std::string> exported = exportNames(strings);
    for (const std::string& name : imported->names) {
        EXPECT_NE(name.find("vrix_string"), std::string::npos)
            << J8_XY_DLL << " imports '" << name << "' from " << VRIX_STRING_DLL
            << ", which is none of the string library's own";
        EXPECT_NE(std::find(exported.begin(), exported.end(), name), exported.end())
            << J8_XY_DLL << " imports '" << name << "', which " << VRIX_STRING_DLL
            << " does not export: the Windows loader would refuse the panel";
    }
}

TEST_F(WindowsPanelTables, WritesItsDiagnosticLineWithTheSystemsOutputDebugStringA) {
    ASSERT_TRUE(panel.ok()) << panel.error();
    const pe_import* kernel = panel.import_of("KERNEL32.dll");
    ASSERT_NE(kernel, nullptr) << J8_XY_DLL << " does not import KERNEL32.dll";
    EXPECT_NE(std::find(kernel->names.begin(), kernel->names.end(), "OutputDebugStringA"),
              kernel->names.end())
        << J8_XY_DLL << " does not import OutputDebugStringA from KERNEL32.dll; it imports "
        << listed(kernel->names);
}

TEST_F(WindowsPanelTables, CarriesTheSignatureTextInItsInitialisedData) {
    ASSERT_TRUE(panel.ok()) << panel.error();
    const std::optional<pe_image::found_text> found = panel.find_text(signaturePrefix);
    ASSERT_TRUE(found.has_value()) << J8_XY_DLL << " holds no text beginning '" << signaturePrefix << "'";
    EXPECT_GT(found->text.size(), std::string(signaturePrefix).size())
        << J8_XY_DLL << ": the signature text in " << found->section << " names no author";
}

TEST_F(WindowsPanelTables, StringLibraryExportsOnlyItsOwnClasses) {
    ASSERT_TRUE(strings.ok()) << strings.error();
    EXPECT_TRUE(strings.is_dll());
    EXPECT_EQ(strings.machine(), machineX86);
    ASSERT_FALSE(strings.exports().empty()) << VRIX_STRING_DLL << " exports nothing";
    for (const std::string& name : exportNames(strings)) {
        EXPECT_NE(name.find("vrix_string"), std::string::npos)
            << VRIX_STRING_DLL << " also exports '" << name << "'";
    }
}

// What the Windows loader has to find for each program and DLL of the build: DLLs built here,
// beside them, or DLLs of Windows, in its system folder. A compiler DLL is neither.
TEST(WindowsOutputs, NeedNoCompilerDll) {
    const std::vector<std::string> files = programsAndDllsBesideThisProgram();
    ASSERT_FALSE(files.empty());
    std::vector<std::string> builtDlls;
    for (const std::string& name : files) {
        if (same_name(name.substr(name.size() - 4), ".dll")) builtDlls.push_back(name);
    }
    const std::vector<std::string> compilerDlls = {"libgcc", "libstdc++", "libwinpthread"};
    for (const std::string& name : files) {
        SCOPED_TRACE(name);
        const pe_image image(besideThisProgram(name));
        ASSERT_TRUE(image.ok()) << image.error();
        EXPECT_EQ(image.machine(), machineX86) << name << " is not built for 32-bit x86";
        for (const pe_import& imported : image.imports()) {
            bool compiler = false;
            for (const std::string& prefix : compilerDlls) {
                if (same_name(imported.dll.substr(0, prefix.size()), prefix)) compiler = true;
            }
            EXPECT_FALSE(compiler) << name << " imports the compiler's " << imported.dll
                                   << ": link it with -static";
            bool ours = false;
            for (const std::string& built : builtDlls) ours = ours || same_name(built, imported.dll);
            EXPECT_TRUE(compiler || ours || fileExists(systemFolder() + imported.dll))
                << name << " imports " << imported.dll
                << ", which is neither built here nor a DLL of Windows";
        }
    }
}

}  // namespace
