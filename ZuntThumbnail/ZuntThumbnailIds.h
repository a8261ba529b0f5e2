#pragma once

// The identifiers under which the control is registered and scripted.

#include <platform/com/Guid.h>

namespace zunt {

inline constexpr win::GUID LIBID_ZuntThumbnailLib = {0xBBFB63A6, 0xAC40, 0x4C72, {0xBC, 0x8A, 0xE6, 0xFD, 0xAA, 0x01, 0xCC, 0x46}};
inline constexpr win::CLSID CLSID_ZuntThumbnail = {0x05FEC97F, 0xD63F, 0x4E58, {0xA8, 0x03, 0x95, 0xA7, 0xB1, 0x32, 0x16, 0x25}};
inline constexpr win::IID DIID__DZuntThumbnail = {0x370A3218, 0x4A24, 0x4521, {0x89, 0x0C, 0x18, 0xFF, 0x6F, 0x9F, 0x22, 0x9C}};
inline constexpr win::IID DIID__DZuntThumbnailEvents = {0x747D3871, 0xEEAB, 0x426B, {0xB6, 0xB4, 0xBB, 0x6D, 0xDC, 0x86, 0x4A, 0xA7}};
inline constexpr win::CLSID CLSID_ZuntThumbnailPropPage = {0xCFA28F88, 0x2978, 0x4472, {0xAC, 0x12, 0xB8, 0x28, 0xD0, 0x0B, 0xEC, 0xFC}};
inline constexpr win::CATID CATID_SafeForScripting = {0x7DD95801, 0x9882, 0x11CF, {0x9F, 0xA9, 0x00, 0xAA, 0x00, 0x6C, 0x42, 0xC4}};
inline constexpr win::CATID CATID_SafeForInitializing = {0x7DD95802, 0x9882, 0x11CF, {0x9F, 0xA9, 0x00, 0xAA, 0x00, 0x6C, 0x42, 0xC4}};
// The interface through which the control's window and test hosts reach it; not scriptable.
inline constexpr win::IID IID_IZuntThumbnailHost = {0x6E3B1D52, 0x0A7C, 0x4F19, {0x8D, 0x44, 0x2B, 0x91, 0x5E, 0x07, 0xC3, 0x1A}};

inline constexpr char kControlProgId[] = "ZUNTTHUMBNAIL.ZuntThumbnailCtrl.1";
inline constexpr char kPropPageProgId[] = "ZUNTTHUMBNAIL.ZuntThumbnailPropPage.1";
inline constexpr char kControlTypeName[] = "ZuntThumbnail Control";
inline constexpr char kPropPageTypeName[] = "ZuntThumbnail Property Page";
// OLEMISC_RECOMPOSEONRESIZE | CANTLINKINSIDE | INSIDEOUT | ACTIVATEWHENVISIBLE | SETCLIENTSITEFIRST.
inline constexpr win::DWORD kControlMiscStatus = 0x20191;
// The toolbox bitmap named in the control's registration (16 x 15, 4 bits).
inline constexpr int kToolboxBitmapId = 1;

} // namespace zunt
