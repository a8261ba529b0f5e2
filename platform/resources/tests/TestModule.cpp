#include <platform/resources/Resource.h>

namespace {
const char kStrings[] = "table declared in code";
}
WIN_RESOURCE(strings, ::win::RT_STRING, ::win::MAKEINTRESOURCE(7), kStrings);

extern "C" __attribute__((visibility("default"))) win::HMODULE test_module_handle()
{
    return win::ModuleOfAddress(reinterpret_cast<const void*>(&test_module_handle));
}
