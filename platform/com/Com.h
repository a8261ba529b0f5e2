#pragma once

// The COM runtime of a process: apartments per thread, creation of objects by CLSID or ProgID
// through HKEY_CLASSES_ROOT, in-process servers loaded from the prefix, and the class objects a
// running process offers.
//
// Where this differs from Windows, on purpose:
// - every apartment is a single thread's; there is no marshalling, so an object is called on
//   whatever thread calls it (our controls are all used on their page's thread);
// - CLSCTX_LOCAL_SERVER finds only class objects registered in this process with
//   CoRegisterClassObject: nothing starts a server program or crosses to another process;
// - an in-process server stays loaded until CoFreeUnusedLibraries finds that its
//   DllCanUnloadNow allows it, or the process ends.

#include <platform/com/ClassFactory.h>
#include <platform/com/Dispatch.h>

namespace win {

inline constexpr DWORD COINIT_MULTITHREADED = 0x0;
inline constexpr DWORD COINIT_APARTMENTTHREADED = 0x2;

inline constexpr DWORD CLSCTX_INPROC_SERVER = 0x1;
inline constexpr DWORD CLSCTX_INPROC_HANDLER = 0x2;
inline constexpr DWORD CLSCTX_LOCAL_SERVER = 0x4;
inline constexpr DWORD CLSCTX_INPROC = CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER;
inline constexpr DWORD CLSCTX_SERVER = CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER;
inline constexpr DWORD CLSCTX_ALL = CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER;

inline constexpr DWORD REGCLS_SINGLEUSE = 0;
inline constexpr DWORD REGCLS_MULTIPLEUSE = 1;
inline constexpr DWORD REGCLS_MULTI_SEPARATE = 2;
inline constexpr DWORD REGCLS_SUSPENDED = 4;

// Entry points of an in-process server, looked up by these names.
using DllGetClassObjectProc = HRESULT (*)(REFCLSID clsid, REFIID iid, void** object);
using DllCanUnloadNowProc = HRESULT (*)();
using DllRegisterServerProc = HRESULT (*)();

// S_OK for a thread's first call, S_FALSE for a nested one, RPC_E_CHANGED_MODE when the thread
// already chose the other threading model. Each success is matched by one CoUninitialize.
HRESULT CoInitializeEx(void* reserved, DWORD flags);
HRESULT CoInitialize(void* reserved);
void CoUninitialize();
// COM in an apartment of its own, as OLE's drag and drop and controls ask for.
HRESULT OleInitialize(void* reserved);
void OleUninitialize();

// The class object of a CLSID: first the ones registered in this process for a matching
// context, then (with CLSCTX_INPROC_SERVER) the library HKCR\CLSID\{clsid}\InprocServer32 names.
// CO_E_NOTINITIALIZED on a thread without COM; REGDB_E_CLASSNOTREG when nothing serves it;
// CO_E_DLLNOTFOUND when the library does not load, CO_E_ERRORINDLL when it lacks
// DllGetClassObject.
HRESULT CoGetClassObject(REFCLSID clsid, DWORD context, void* server_info, REFIID iid, void** object);
HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID iid, void** object);
// For the platform's own libraries: a class that every process reaches in process, the way the
// system's own classes are always there; make gives a class object with its first reference.
// Called while the library loads, before any thread creates objects.
void CoRegisterSystemClass(REFCLSID clsid, IClassFactory* (*make)());

// Offers a class object to the rest of the process until it is revoked; cookie names it.
HRESULT CoRegisterClassObject(REFCLSID clsid, IUnknown* object, DWORD context, DWORD flags, DWORD* cookie);
HRESULT CoRevokeClassObject(DWORD cookie);
// Unloads every in-process server whose DllCanUnloadNow answers S_OK.
void CoFreeUnusedLibraries();

// HKCR\<progid>\CLSID, following CurVer once for a version-independent name that lacks it;
// CO_E_CLASSSTRING for an unknown name.
HRESULT CLSIDFromProgID(LPCOLESTR prog_id, CLSID* clsid);
// HKCR\CLSID\{clsid}\ProgID into memory from CoTaskMemAlloc; REGDB_E_CLASSNOTREG when missing.
HRESULT ProgIDFromCLSID(REFCLSID clsid, LPOLESTR* prog_id);

void* CoTaskMemAlloc(SIZE_T size);
void CoTaskMemFree(void* block);

} // namespace win
