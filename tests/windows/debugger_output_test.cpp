// The diagnostic line as a debugger receives it. This test runs debug_line_probe.exe as its
// debuggee: every OutputDebugStringA of the probe arrives here as an OUTPUT_DEBUG_STRING event
// with the text's exact bytes and length, so the test sees what the script wrote, byte for
// byte, including the absence of a line end.
#include <gtest/gtest.h>

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <string>
#include <vector>

#include "beside_this_program.h"

namespace {

using namespace vrix_windows_test;

struct debug_text {
    std::string bytes;  // as written, up to and including the terminating NUL
    bool unicode = false;
};

struct debuggee_run {
    std::string error;  // empty when the program ran to its end
    DWORD exitCode = 0;
    std::vector<debug_text> texts;
};

// Runs `program` under this process as its debugger, until it ends or `timeoutMs` passes
// without a debug event.
debuggee_run runUnderDebugger(const std::string& program, DWORD timeoutMs) {
    debuggee_run run;
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    std::string commandLine = "\"" + program + "\"";
    if (!CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, FALSE, DEBUG_ONLY_THIS_PROCESS,
                        nullptr, nullptr, &startup, &process)) {
        run.error = "cannot start " + program + " (error " + std::to_string(GetLastError()) + ")";
        return run;
    }
    for (bool ended = false; !ended;) {
        DEBUG_EVENT event;
        if (!WaitForDebugEvent(&event, timeoutMs)) {
            run.error = program + " gave no debug event for " + std::to_string(timeoutMs) + " ms";
            TerminateProcess(process.hProcess, 1);
            break;
        }
        DWORD continuation = DBG_CONTINUE;
        switch (event.dwDebugEventCode) {
        case OUTPUT_DEBUG_STRING_EVENT: {
            const OUTPUT_DEBUG_STRING_INFO& info = event.u.DebugString;
            debug_text text;
            text.unicode = info.fUnicode != 0;
            text.bytes.resize(info.nDebugStringLength * (text.unicode ? 2 : 1));
            SIZE_T read = 0;
            if (!ReadProcessMemory(process.hProcess, info.lpDebugStringData, text.bytes.data(),
                                   text.bytes.size(), &read)) {
                run.error = "cannot read a debug text of " + program;
            }
            text.bytes.resize(read);
            run.texts.push_back(text);
            break;
        }
        case EXCEPTION_DEBUG_EVENT:
            // The loader's breakpoint at start is the debugger's to pass; every other
            // exception goes back to the program, as it would without a debugger.
            if (event.u.Exception.ExceptionRecord.ExceptionCode != EXCEPTION_BREAKPOINT) {
                continuation = DBG_EXCEPTION_NOT_HANDLED;
            }
            break;
        case CREATE_PROCESS_DEBUG_EVENT:
            if (event.u.CreateProcessInfo.hFile != nullptr) CloseHandle(event.u.CreateProcessInfo.hFile);
            break;
        case LOAD_DLL_DEBUG_EVENT:
            if (event.u.LoadDll.hFile != nullptr) CloseHandle(event.u.LoadDll.hFile);
            break;
        case EXIT_PROCESS_DEBUG_EVENT:
            run.exitCode = event.u.ExitProcess.dwExitCode;
            ended = true;
            break;
        default:
            break;
        }
        ContinueDebugEvent(event.dwProcessId, event.dwThreadId, continuation);
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return run;
}

TEST(WindowsDebuggerOutput, TheMismatchLineReachesTheDebuggerUnchanged) {
    const std::string expected =
        "textGet: value returned \"Value\" was not the value requested \"value\" (value returned "
        "was \"Value=7\" from control \"alm_1\", on panel \"1\")";

    const debuggee_run run = runUnderDebugger(besideThisProgram("debug_line_probe.exe"), 30000);
    ASSERT_TRUE(run.error.empty()) << run.error;
    EXPECT_EQ(run.exitCode, 0u) << "debug_line_probe.exe failed its own checks (see its output)";

    ASSERT_EQ(run.texts.size(), 1u) << "the probe wrote " << run.texts.size()
                                    << " debug texts; exactly one mismatch line was expected";
    const debug_text& text = run.texts.front();
    EXPECT_FALSE(text.unicode) << "the line was written as a wide text, not with OutputDebugStringA";
    // The length a debugger is told counts the terminating NUL, and nothing follows the
    // closing parenthesis: no line end, no padding.
    EXPECT_EQ(text.bytes, expected + '\0');
}

}  // namespace
