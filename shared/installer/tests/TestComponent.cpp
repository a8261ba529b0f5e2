// A library that registers itself by counting its registrations under HKEY_CLASSES_ROOT, so a
// test sees whether, and how often, the engine ran its code, and notes whether its caller had
// OLE up on the thread.

#include <platform/base/Errors.h>
#include <platform/com/Com.h>
#include <platform/registry/Registry.h>

namespace {

constexpr char kKey[] = "InstallerTest.Component";
constexpr char kValue[] = "Registrations";
constexpr char kOleValue[] = "CallerHadOle";

// A nested initialisation answers S_FALSE: the thread was in an apartment already.
void NoteCallersOle()
{
    win::HRESULT nested = win::OleInitialize(nullptr);
    win::DWORD had = nested == win::S_FALSE ? 1 : 0;
    if (win::SUCCEEDED(nested))
        win::OleUninitialize();
    win::SHSetValue(win::HKEY_CLASSES_ROOT, kKey, kOleValue, win::REG_DWORD, &had, sizeof had);
}

} // namespace

extern "C" win::HRESULT DllRegisterServer()
{
    NoteCallersOle();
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
