// A library that registers itself by counting its registrations under HKEY_CLASSES_ROOT, so a
// test sees whether, and how often, the engine ran its code.

#include <platform/base/Errors.h>
#include <platform/registry/Registry.h>

namespace {

constexpr char kKey[] = "InstallerTest.Component";
constexpr char kValue[] = "Registrations";

} // namespace

extern "C" win::HRESULT DllRegisterServer()
{
    win::DWORD count = 0;
    win::DWORD size = sizeof count;
    win::SHGetValue(win::HKEY_CLASSES_ROOT, kKey, kValue, nullptr, &count, &size);
    ++count;
    win::SHSetValue(win::HKEY_CLASSES_ROOT, kKey, kValue, win::REG_DWORD, &count, sizeof count);
    return win::S_OK;
}

extern "C" win::HRESULT DllUnregisterServer()
{
    win::SHDeleteKey(win::HKEY_CLASSES_ROOT, kKey);
    return win::S_OK;
}
