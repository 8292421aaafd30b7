// The signature text: a marker and comma-separated key=value fields that name this library in
// its initialised data. Nothing in the program reads it; `used` keeps the linker from
// dropping it from a panel library.
extern "C" {
__attribute__((used)) const char vrix_script_helper_signature[] =
    "VRIX_SIG,name=vrix_script_helper,type=LIB,version=4.8.6.0,date=16/06/2017,author=J8 panel team";
}
