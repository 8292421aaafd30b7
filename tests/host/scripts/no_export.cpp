// A shared library that is not a panel script: it lacks load_vrix_client_script.
extern "C" __attribute__((visibility("default"))) int not_a_panel_script() {
    return 0;
}
