// A library for LoadLibrary and GetProcAddress, with an entry point that refuses to load while
// KERNEL_TEST_REFUSE_LOAD is set and says in KERNEL_TEST_DETACHED that it was detached.

#include <cstdlib>

namespace {
int attaches = 0;
}

extern "C" __attribute__((visibility("default"))) int kernel_test_module_answer() { return 42; }
extern "C" __attribute__((visibility("default"))) int kernel_test_module_attaches() { return attaches; }

extern "C" __attribute__((visibility("default"))) int DllMain(void*, unsigned reason, void*)
{
    if (reason == 1) {
        if (std::getenv("KERNEL_TEST_REFUSE_LOAD"))
            return 0;
        ++attaches;
    } else if (reason == 0) {
        setenv("KERNEL_TEST_DETACHED", "1", 1);
    }
    return 1;
}
