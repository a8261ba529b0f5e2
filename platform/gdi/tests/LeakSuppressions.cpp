// fontconfig loses a few hundred bytes while it parses its configuration files, once per
// process; the leak checker of sanitised builds is told to look past that library.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
