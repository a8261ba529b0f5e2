// A library for LoadLibrary and GetProcAddress.

extern "C" __attribute__((visibility("default"))) int kernel_test_module_answer() { return 42; }
