#pragma once

// The band library's identities and settings: its AppID (the classes and interfaces are those of
// SnabberBandLib.typelib, the generated SnabberBandLib.h), the keys it
// registers in the browser's lists, and the per-user and machine settings it reads.

#include <SnabberBand/band/SnabberBandLib.h>

#include <platform/com/Guid.h>

namespace zunt {

// {9C47AAC1-1ADA-4B88-B5DF-F5939ABB2C83}
inline constexpr win::GUID APPID_SnabberBand = {0x9C47AAC1, 0x1ADA, 0x4B88, {0xB5, 0xDF, 0xF5, 0x93, 0x9A, 0xBB, 0x2C, 0x83}};

inline constexpr const char* kBandClsidText = "{44B7594A-EEDF-4930-A3EF-639C95916BA2}";

inline constexpr const char* kBrowserToolbarKey = "SOFTWARE\\Microsoft\\Internet Explorer\\Toolbar";
inline constexpr const char* kHelperObjectsKey = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Browser Helper Objects";

// Per user.
inline constexpr const char* kToolbarSettingsKey = "Software\\Orvane\\Zunt\\Toolbar";
inline constexpr const char* kTivaroSettingsKey = "Software\\Orvane\\Zunt\\Tivaro";
// Machine-wide, written by the setup.
inline constexpr const char* kMachineKey = "Software\\Orvane\\Zunt";

} // namespace zunt
