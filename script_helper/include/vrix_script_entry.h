// The one export of a panel library, load_vrix_client_script, declared with what makes it the
// export: the plain C name, default visibility on ELF and dllexport on Windows. Every panel
// library defines it once (the script helper does not); the library is built with
// vrix_add_panel, which keeps every other symbol out of its exports.
#pragma once

#include "vrix_client_callback.h"

#if defined(_WIN32)
#define VRIX_SCRIPT_EXPORT __declspec(dllexport)
#else
#define VRIX_SCRIPT_EXPORT __attribute__((visibility("default")))
#endif

// Called by the host once per load of the panel, on the host's thread, with its own callback
// object `host` (may be null: the panel then sends nothing) and `path`, the folder of the
// panel's layout file (may be null; the panel copies it). Returns a new panel object, which the
// host owns and destroys through its virtual destructor, or null when none can be made. No
// exception may leave it.
extern "C" VRIX_SCRIPT_EXPORT vrix_client_callback* load_vrix_client_script(vrix_client_callback* host,
                                                                             const char* path);
