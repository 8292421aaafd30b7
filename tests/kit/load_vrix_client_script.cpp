// The panel library's one export.
#include "studio_tally.h"
#include "vrix_script_entry.h"

vrix_client_callback* load_vrix_client_script(vrix_client_callback* host, const char* path) {
    // Only exhausted memory can stop the panel being made; no exception may reach the host.
    try {
        return new studio_tally(host, path);
    } catch (...) {
        return nullptr;
    }
}
