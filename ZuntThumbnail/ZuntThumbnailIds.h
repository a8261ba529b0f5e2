#pragma once

// The identifiers under which the control is registered and scripted. Its type library's GUIDs
// and DISPIDs are those of ZuntThumbnailLib.typelib (the generated ZuntThumbnailLib.h).

#include <ZuntThumbnail/ZuntThumbnailLib.h>

#include <platform/com/Guid.h>

namespace zunt {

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
