#pragma once

// The identifiers under which the image editor control is registered and scripted. Its type
// library's GUIDs and DISPIDs are those of QvImgZuntLib.typelib (the generated QvImgZuntLib.h).

#include <QvImgZunt/control/QvImgZuntLib.h>

#include <platform/com/Guid.h>

#include <platform/base/Types.h>

// The interface through which hosts and tests reach the control; not scriptable.
inline constexpr win::IID IID_IQvImgZuntHost = {0x2B7E4C19, 0x6A3D, 0x4E8F, {0xB1, 0x52, 0x7C, 0x0E, 0x94, 0x3A, 0xD2, 0x61}};
inline constexpr win::CATID CATID_EditorSafeForScripting = {0x7DD95801, 0x9882, 0x11CF, {0x9F, 0xA9, 0x00, 0xAA, 0x00, 0x6C, 0x42, 0xC4}};
inline constexpr win::CATID CATID_EditorSafeForInitializing = {0x7DD95802, 0x9882, 0x11CF, {0x9F, 0xA9, 0x00, 0xAA, 0x00, 0x6C, 0x42, 0xC4}};

inline constexpr char kEditorProgId[] = "QvImgZunt.QvImgZuntCtl.1";
inline constexpr char kEditorIndependentProgId[] = "QvImgZunt.QvImgZuntCtl";
inline constexpr char kEditorTypeName[] = "QvImgZuntCtl Class";
// The control's picture in a toolbox: this bitmap resource of the library.
inline constexpr int kEditorToolboxBitmapId = 102;
// OLEMISC_RECOMPOSEONRESIZE | CANTLINKINSIDE | INSIDEOUT | ACTIVATEWHENVISIBLE | SETCLIENTSITEFIRST.
inline constexpr win::DWORD kEditorMiscStatus = 0x20191;
