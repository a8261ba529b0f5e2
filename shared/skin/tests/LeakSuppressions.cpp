// The font layer's fontconfig configuration lives as long as the process; LeakSanitizer is told
// not to count it.

extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
