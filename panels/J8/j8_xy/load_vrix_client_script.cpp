// The library's one export: the host calls it once per load of the panel.
#include <new>

#include "j8_xy.h"
#include "vrix_script_entry.h"

// Creates one independent J8 X-Y panel for `host` (may be null: the panel then sends nothing)
// with `path`, the directory prefix of its layout file (copied). The host owns the result and
// destroys it through its virtual destructor. Returns null when the panel cannot be made; no
// exception leaves this function.
vrix_client_callback* load_vrix_client_script(vrix_client_callback* host, const char* path) {
    try {
        return new j8_xy(host, path);
    } catch (const std::bad_alloc&) {
        return nullptr;
    } catch (...) {
        // Nothing but exhausted memory is expected here; whatever else it is, it must not
        // cross into the host.
        return nullptr;
    }
}
