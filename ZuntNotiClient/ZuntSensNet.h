#pragma once

// The one creatable class of the notifier's COM local server, the receiver of network events.

#include <platform/com/ClassFactory.h>

inline constexpr win::CLSID CLSID_ZuntSensNet = {
    0x7F5CC945, 0xF0D6, 0x448F, {0xAE, 0xC1, 0x68, 0x61, 0xD0, 0xBA, 0x57, 0xA0}};
inline constexpr win::IID IID_IZuntSensNet = {
    0x4D5EED6C, 0xC64B, 0x45DB, {0xA0, 0x02, 0x60, 0x1E, 0x2C, 0xD0, 0x2E, 0x99}};

// The class object, with its first reference.
win::IClassFactory* CreateZuntSensNetFactory();
