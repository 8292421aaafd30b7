// The panel DLL through the Windows loader itself: LoadLibrary finds the string library it
// imports beside it, GetProcAddress finds the entry function by its plain name only, and the
// objects on both sides call each other through the vtable of vrix_client_callback, which
// this program and the DLL lay out alike because the same compiler built them.
//
// This program links nothing of the string library, so that vrix_string.dll can only come in
// as the panel's import.
#include <gtest/gtest.h>

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <string>
#include <vector>

#include "beside_this_program.h"
#include "vrix_client_callback.h"

namespace {

using namespace vrix_windows_test;

using load_vrix_client_script_fn = vrix_client_callback* (*)(vrix_client_callback*, const char*);

// A host that keeps the command texts and answers none of them.
class silent_host final : public vrix_client_callback {
public:
    void* callback(void* data, int32_t reason) override {
        if (reason == CB_COMMAND && data != nullptr) commands.emplace_back(static_cast<const char*>(data));
        else if (reason != CB_RELEASE) others.push_back(reason);
        return nullptr;
    }
    std::vector<std::string> commands;
    std::vector<int32_t> others;
};

class WindowsLoader : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(GetModuleHandleA(VRIX_STRING_DLL), nullptr)
            << VRIX_STRING_DLL << " is loaded before the panel: this program must not import it";
        module = LoadLibraryA(besideThisProgram(J8_XY_DLL).c_str());
        ASSERT_NE(module, nullptr) << "LoadLibrary of " << J8_XY_DLL << " failed with error "
                                   << GetLastError();
    }
    void TearDown() override {
        if (module != nullptr) FreeLibrary(module);
    }
    HMODULE module = nullptr;
};

TEST_F(WindowsLoader, LoadsTheStringLibraryThePanelImports) {
    EXPECT_NE(GetModuleHandleA(VRIX_STRING_DLL), nullptr)
        << "loading " << J8_XY_DLL << " did not load " << VRIX_STRING_DLL;
}

TEST_F(WindowsLoader, FindsTheEntryFunctionByItsPlainNameOnly) {
    EXPECT_NE(GetProcAddress(module, "load_vrix_client_script"), nullptr);
    for (const char* decorated : {"_load_vrix_client_script", "_load_vrix_client_script@8",
                                  "load_vrix_client_script@8"}) {
        EXPECT_EQ(GetProcAddress(module, decorated), nullptr) << J8_XY_DLL << " exports " << decorated;
    }
}

TEST_F(WindowsLoader, HostAndPanelCallEachOtherThroughTheInterface) {
    const auto entry = reinterpret_cast<load_vrix_client_script_fn>(
        reinterpret_cast<void*>(GetProcAddress(module, "load_vrix_client_script")));
    ASSERT_NE(entry, nullptr);
    silent_host host;
    vrix_client_callback* panel = entry(&host, "C:\\panels");
    ASSERT_NE(panel, nullptr);
    ASSERT_FALSE(host.commands.empty()) << "the panel sent nothing when it was created";
    EXPECT_EQ(host.commands.front(), "PI '1' 'C:\\panels/J8_xy.vrix_ui'");

    // A notification the panel ignores (a timer it never started), then the virtual
    // destructor, which runs in the DLL and ends with the closing notice.
    EXPECT_EQ(panel->callback(reinterpret_cast<void*>(static_cast<intptr_t>(9)), CB_TIMER), nullptr);
    const std::size_t before = host.commands.size();
    delete panel;
    ASSERT_EQ(host.commands.size(), before + 1);
    EXPECT_EQ(host.commands.back(), "AS");
    EXPECT_TRUE(host.others.empty()) << "the panel called its host with reason " << host.others.front();
}

}  // namespace
