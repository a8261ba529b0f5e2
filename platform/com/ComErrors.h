#pragma once

// HRESULTs of COM and OLE Automation that the shared table does not hold yet; the values are
// those of Windows.

#include <platform/base/Errors.h>

namespace win {

inline constexpr HRESULT hresult(unsigned value) { return static_cast<HRESULT>(value); }

inline constexpr HRESULT DISP_E_UNKNOWNINTERFACE = hresult(0x80020001u);
inline constexpr HRESULT DISP_E_MEMBERNOTFOUND = hresult(0x80020003u);
inline constexpr HRESULT DISP_E_PARAMNOTFOUND = hresult(0x80020004u);
inline constexpr HRESULT DISP_E_TYPEMISMATCH = hresult(0x80020005u);
inline constexpr HRESULT DISP_E_UNKNOWNNAME = hresult(0x80020006u);
inline constexpr HRESULT DISP_E_BADVARTYPE = hresult(0x80020008u);
inline constexpr HRESULT DISP_E_EXCEPTION = hresult(0x80020009u);
inline constexpr HRESULT DISP_E_OVERFLOW = hresult(0x8002000Au);
inline constexpr HRESULT DISP_E_ARRAYISLOCKED = hresult(0x8002000Du);
inline constexpr HRESULT DISP_E_BADINDEX = hresult(0x8002000Bu);
inline constexpr HRESULT DISP_E_BADPARAMCOUNT = hresult(0x8002000Eu);
inline constexpr HRESULT DISP_E_PARAMNOTOPTIONAL = hresult(0x8002000Fu);
inline constexpr HRESULT CONNECT_E_NOCONNECTION = hresult(0x80040200u);
inline constexpr HRESULT CONNECT_E_CANNOTCONNECT = hresult(0x80040202u);
inline constexpr HRESULT SELFREG_E_TYPELIB = hresult(0x80040200u);
inline constexpr HRESULT REGDB_E_READREGDB = hresult(0x80040150u);
inline constexpr HRESULT REGDB_E_WRITEREGDB = hresult(0x80040151u);
inline constexpr HRESULT CO_E_CLASSSTRING = hresult(0x800401F3u);
inline constexpr HRESULT CO_E_IIDSTRING = hresult(0x800401F4u);
inline constexpr HRESULT CO_E_DLLNOTFOUND = hresult(0x800401F8u);
inline constexpr HRESULT CO_E_ERRORINDLL = hresult(0x800401F9u);
inline constexpr HRESULT CO_E_OBJISREG = hresult(0x800401FCu);
inline constexpr HRESULT TYPE_E_REGISTRYACCESS = hresult(0x8002801Cu);
inline constexpr HRESULT TYPE_E_LIBNOTREGISTERED = hresult(0x8002801Du);
inline constexpr HRESULT TYPE_E_ELEMENTNOTFOUND = hresult(0x8002802Bu);
inline constexpr HRESULT TYPE_E_CANTLOADLIBRARY = hresult(0x80029C4Au);
inline constexpr HRESULT STG_E_FILENOTFOUND = hresult(0x80030002u);
inline constexpr HRESULT RPC_E_CHANGED_MODE = hresult(0x80010106u);

} // namespace win
