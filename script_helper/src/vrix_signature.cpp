// The signature text: a marker and comma-separated key=value fields that name this library in
// its initialised data. Nothing in the program reads it. It has external (C) linkage so that a
// panel library can pull this object out of the static helper by the symbol's name (see
// vrix_add_panel), and `used` keeps the compiler from dropping it; the helper's hidden
// visibility keeps it out of the panel's exports.
extern "C" __attribute__((used)) const char vrix_script_helper_signature[] =
    "VRIX_SIG,name=vrix_script_helper,type=LIB,version=4.8.6.0,date=16/06/2017,author=J8 panel team";
