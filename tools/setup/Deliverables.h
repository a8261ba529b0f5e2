#pragma once

// What the setup installs: one row per deliverable, in the order they are installed. A new
// deliverable (the toolbar band) joins with one row here.

#include <string>
#include <vector>

struct BrowserEntries {
    const char* band_clsid;   // the band's class, under the browser's Toolbar key; null: none
    const char* helper_clsid; // the browser helper object's class; null: none
};

struct Deliverable {
    const char* build_name;   // the file in the build folder
    const char* windows_name; // its name in the installation folder
    long manifest_type;       // the manifest's Type: 1 registers the library, 4 marks the uninstaller
    bool is_library;          // a COM in-process server, registered through its DllRegisterServer
    BrowserEntries browser;
};

const std::vector<Deliverable>& Deliverables();

// The notifier, which TivaroFileName names and the desktop link starts.
inline constexpr char kNotifierName[] = "ZuntNotiClient.exe";
inline constexpr char kPackageName[] = "Zunt";
// The installation folder as the manifests give it, and expanded in a prefix.
inline constexpr char kFolderToken[] = "[PROGRAM FILES]\\Zunt";
// The platform's shared libraries travel beside the programs, as a runtime the package carries.
inline constexpr char kRuntimePrefix[] = "libwin_";
