// The operating system's debugger output, as the script library calls it.
//
// On Windows the script calls the system's own OutputDebugStringA from <windows.h> (kernel32);
// this header then declares nothing. Everywhere else libvrix_debug_output.so stands in for it
// with the same name and signature, so that script code calls one function on every platform.
//
// Who calls what:
//   - A script calls OutputDebugStringA with one finished diagnostic text, on whatever thread
//     runs its handler (the host's thread).
//   - A host, or a test, may call vrix_set_debug_output_receiver to receive those texts itself,
//     for instance to show them in its trace; without a receiver they go to standard error.
//
// The stand-in keeps one receiver for the whole process: every script library loaded into it
// shares this one shared library and so writes to the same place.
#pragma once

#if !defined(_WIN32)

#define VRIX_DEBUG_OUTPUT_API __attribute__((visibility("default")))

extern "C" {

// Writes `text` to the debugger output: by default to standard error, unchanged, with no
// prefix, time stamp or line end added; with a receiver set, to the receiver instead (and not
// to standard error). `text` is the caller's, NUL-terminated, and read only during the call. A
// null `text` writes nothing. Never fails and never throws.
VRIX_DEBUG_OUTPUT_API void OutputDebugStringA(const char* text);

// Called with each text written by OutputDebugStringA, on the thread that wrote it, with the
// `context` given when the receiver was set. `text` is valid only during the call: a receiver
// copies what it keeps. A receiver must not throw; it may itself call OutputDebugStringA,
// which then goes to the receiver again.
typedef void (*vrix_debug_output_receiver)(const char* text, void* context);

// Sets the receiver of every later text and its `context`, replacing any earlier one; a null
// `receiver` restores standard error. Meant for a host or a test, before the scripts run and
// after they have finished: a text being written while the receiver changes goes to either
// the old or the new one, each with its own context. Whoever sets a receiver resets it (null)
// before `context` stops being valid.
VRIX_DEBUG_OUTPUT_API void vrix_set_debug_output_receiver(vrix_debug_output_receiver receiver,
                                                          void* context);

}  // extern "C"

#endif  // !_WIN32
