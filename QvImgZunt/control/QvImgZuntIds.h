#pragma once

// The identifiers under which the image editor control is registered and scripted.

#include <platform/com/Guid.h>

#include <platform/base/Types.h>

inline constexpr win::GUID LIBID_QvImgZuntLib = {0x4CA9B94D, 0x5E1C, 0x4123, {0x93, 0xBB, 0x3B, 0xED, 0xFB, 0x53, 0xA6, 0x49}};
inline constexpr win::CLSID CLSID_QvImgZuntCtl = {0x889B6B48, 0xD25F, 0x4502, {0x82, 0xDD, 0xC3, 0xE0, 0x7D, 0xFE, 0xA2, 0x5F}};
inline constexpr win::IID IID_IQvImgZuntCtl = {0x4CECCBDE, 0xD06A, 0x41A5, {0x9E, 0x08, 0x92, 0x94, 0x36, 0x60, 0x3C, 0x7C}};
inline constexpr win::IID DIID__ICPQvImgZuntCtlEvents = {0x8373512A, 0x0428, 0x4A53, {0x81, 0xBA, 0x89, 0xA3, 0x2E, 0xCE, 0x96, 0xAD}};
// The interface through which hosts and tests reach the control; not scriptable.
inline constexpr win::IID IID_IQvImgZuntHost = {0x2B7E4C19, 0x6A3D, 0x4E8F, {0xB1, 0x52, 0x7C, 0x0E, 0x94, 0x3A, 0xD2, 0x61}};
inline constexpr win::CATID CATID_EditorSafeForScripting = {0x7DD95801, 0x9882, 0x11CF, {0x9F, 0xA9, 0x00, 0xAA, 0x00, 0x6C, 0x42, 0xC4}};
inline constexpr win::CATID CATID_EditorSafeForInitializing = {0x7DD95802, 0x9882, 0x11CF, {0x9F, 0xA9, 0x00, 0xAA, 0x00, 0x6C, 0x42, 0xC4}};

inline constexpr char kEditorProgId[] = "QvImgZunt.QvImgZuntCtl.1";
inline constexpr char kEditorIndependentProgId[] = "QvImgZunt.QvImgZuntCtl";
inline constexpr char kEditorTypeName[] = "QvImgZuntCtl Class";
// OLEMISC_RECOMPOSEONRESIZE | CANTLINKINSIDE | INSIDEOUT | ACTIVATEWHENVISIBLE | SETCLIENTSITEFIRST.
inline constexpr win::DWORD kEditorMiscStatus = 0x20191;

// The members of IQvImgZuntCtl and the events of _ICPQvImgZuntCtlEvents.
enum EditorDispId : win::DISPID {
    DISPID_Mode = 1,
    DISPID_Sign = 2,
    DISPID_MaxUploadSize = 3,
    DISPID_Tag = 4,
    DISPID_URL = 5,
    DISPID_preview = 6,
    DISPID_countImage = 7,
    DISPID_loadURLs = 8,
    DISPID_saveAllFiles = 9,
};
inline constexpr win::DISPID DISPID_ImageCountChanged = 1;
// An address of loadURLs that was refused, could not be fetched or did not decode: (address, reason).
inline constexpr win::DISPID DISPID_ImageLoadFailed = 2;
