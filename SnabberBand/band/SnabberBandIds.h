#pragma once

// The band library's identities and settings: its classes, type library and AppID, the keys it
// registers in the browser's lists, and the per-user and machine settings it reads.

#include <platform/com/Guid.h>

namespace zunt {

// {058213A3-C97B-4C6D-9F66-53F011613724}
inline constexpr win::GUID LIBID_SnabberBandLib = {0x058213A3, 0xC97B, 0x4C6D, {0x9F, 0x66, 0x53, 0xF0, 0x11, 0x61, 0x37, 0x24}};
// {44B7594A-EEDF-4930-A3EF-639C95916BA2}
inline constexpr win::CLSID CLSID_SnabberBandObject = {0x44B7594A, 0xEEDF, 0x4930, {0xA3, 0xEF, 0x63, 0x9C, 0x95, 0x91, 0x6B, 0xA2}};
// {7097F0F3-DB6E-4EAA-B232-D7E9E4D8BD3B}
inline constexpr win::IID IID_ISnabberBandObject = {0x7097F0F3, 0xDB6E, 0x4EAA, {0xB2, 0x32, 0xD7, 0xE9, 0xE4, 0xD8, 0xBD, 0x3B}};
// {7929746D-4E97-4DF9-B53C-3F02FC2233B5}
inline constexpr win::CLSID CLSID_ZuntBHObject = {0x7929746D, 0x4E97, 0x4DF9, {0xB5, 0x3C, 0x3F, 0x02, 0xFC, 0x22, 0x33, 0xB5}};
// {9656B72D-EDD0-4928-9FB7-D47A7DDA29AF}
inline constexpr win::IID IID_IZuntBHObject = {0x9656B72D, 0xEDD0, 0x4928, {0x9F, 0xB7, 0xD4, 0x7A, 0x7D, 0xDA, 0x29, 0xAF}};
// {57744A23-EA14-42E6-A6ED-1BD74E505C06}
inline constexpr win::CLSID CLSID_ZuntSmallObject = {0x57744A23, 0xEA14, 0x42E6, {0xA6, 0xED, 0x1B, 0xD7, 0x4E, 0x50, 0x5C, 0x06}};
// {55054281-BDEA-41D6-85A1-5590F57AF7E1}
inline constexpr win::IID IID_IZuntSmallObject = {0x55054281, 0xBDEA, 0x41D6, {0x85, 0xA1, 0x55, 0x90, 0xF5, 0x7A, 0xF7, 0xE1}};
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
