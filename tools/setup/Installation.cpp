/*
 * Installs the built deliverables into a prefix in four stages run in order: copy each file and
 * write its install record, write the machine settings, register the libraries and browser
 * entries, then write the context-menu entry, desktop link and uninstall entry. Each stage reports
 * its first failure on stderr through Fail and returns false, and the && chain stops there, so no
 * stage runs after a failed one.
 */
#include "Installation.h"

#include "Deliverables.h"

#include <shared/installer/FileHelpers.h>
#include <shared/installer/InstallRecord.h>
#include <shared/installer/ManifestSignature.h>
#include <shared/installer/UninstallEntry.h>

#include <platform/kernel/Path.h>
#include <platform/kernel/SpecialFolder.h>
#include <platform/registry/Registry.h>

#include <cstdio>
#include <fstream>

namespace fs = std::filesystem;
using namespace win;

namespace {

// Always false, so "step || Fail(...)" prints the message and yields false only when the step
// failed.
bool Fail(const std::string& what)
{
    std::fprintf(stderr, "setup: %s\n", what.c_str());
    return false;
}

std::string SpecialFolder(int csidl)
{
    char path[MAX_PATH] = {};
    // An empty string when the folder cannot be found.
    return SHGetSpecialFolderPath(nullptr, path, csidl, TRUE) ? std::string(path) : std::string();
}

bool SetText(HKEY root, const std::string& key, const char* name, const std::string& text)
{
    // The length counts the terminating zero, which REG_SZ data includes.
    return SHSetValue(root, key.c_str(), name, REG_SZ, text.c_str(), static_cast<DWORD>(text.size() + 1)) ==
           ERROR_SUCCESS;
}

bool SetNumber(HKEY root, const std::string& key, const char* name, DWORD value)
{
    return SHSetValue(root, key.c_str(), name, REG_DWORD, &value, sizeof value) == ERROR_SUCCESS;
}

// Copies one file into the installation folder and records it as the engine would.
bool InstallFile(const fs::path& source, const std::string& folder, const std::string& name, DWORD type)
{
    // The Windows path is mapped to a host path for the file system calls; a path that does not
    // map stops the install.
    std::optional<std::string> target = ToLinuxPath(folder + "\\" + name);
    if (!target)
        return Fail("cannot install " + name);
    // A copy beside the target renamed over it: a program of the old installation may still be
    // running from the file, which cannot be written then but can be replaced.
    std::string fresh = *target + ".setup-new";
    std::error_code error;
    fs::copy_file(source, fresh, fs::copy_options::overwrite_existing, error);
    // The rename follows only a complete copy; on any error the partial copy is removed, so no
    // ".setup-new" file stays behind.
    if (!error)
        fs::rename(fresh, *target, error);
    if (error) {
        std::error_code ignored;
        fs::remove(fresh, ignored);
        return Fail("cannot install " + name + ": " + error.message());
    }
    std::string windows = folder + "\\" + name;
    DWORD high = 0;
    DWORD low = 0;
    InstallRecord record;
    // The version is set only when the file carries version numbers; otherwise the record keeps
    // its default.
    if (GetFileVersionNumbers(windows.c_str(), &high, &low))
        record.version = FormatVersionString(high, low);
    record.size = GetPlainFileSize(windows.c_str());
    record.target_path = folder + "\\";
    record.type = type;
    return record.Write(kPackageName, name) || Fail("cannot record " + name);
}

bool InstallFiles(const InstallOptions& options, const std::string& folder)
{
    for (const Deliverable& row : Deliverables())
        if (!InstallFile(options.from / row.build_name, folder, row.windows_name, static_cast<DWORD>(row.manifest_type)))
            return false;
    std::error_code error;
    // After the table's rows, each "libwin_*.so" at the top of the build folder is installed too,
    // with type 0; rfind at position 0 is a prefix test.
    for (const fs::directory_entry& entry : fs::directory_iterator(options.from, error)) {
        std::string name = entry.path().filename().string();
        if (name.rfind(kRuntimePrefix, 0) == 0 && entry.path().extension() == ".so" &&
            !InstallFile(entry.path(), folder, name, 0))
            return false;
    }
    // A build folder that cannot be listed leaves the loop empty and is reported here.
    return !error || Fail("cannot read " + options.from.string());
}

bool WriteSettings(const InstallOptions& options, const std::string& folder)
{
    bool ok = WriteMachineText(kInstallKeyPath, kTivaroPathValue, folder) &&
              WriteMachineText(kInstallKeyPath, kTivaroFileNameValue, kNotifierName) &&
              SetNumber(HKEY_LOCAL_MACHINE, kInstallKeyPath, kPackageVersionValue, options.version) &&
              WriteMachineText(std::string(kWebInstallerKeyPath) + kPackageName, kDefaultFolderValue, folder + "\\");
    // UpdateKey and UpdateHost are written only when given; an empty option writes nothing.
    if (ok && !options.update_key_hex.empty())
        ok = WriteMachineText(kInstallKeyPath, kUpdateKeyValue, options.update_key_hex);
    if (ok && !options.update_host.empty())
        ok = WriteMachineText(kInstallKeyPath, kUpdateHostValue, options.update_host);
    return ok || Fail("cannot write the installation's settings");
}

bool RegisterLibraries(const std::string& folder)
{
    for (const Deliverable& row : Deliverables()) {
        std::string path = folder + "\\" + row.windows_name;
        if (row.is_library && FAILED(RegisterServerDll(path.c_str(), TRUE)))
            return Fail(std::string("the registration of ") + row.windows_name + " failed");
        // A band becomes a value named by its class under the shared Toolbar key; a helper object
        // gets its own key named by its class, with an empty default value.
        const std::string band = "SOFTWARE\\Microsoft\\Internet Explorer\\Toolbar";
        const std::string helpers = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Browser Helper Objects\\";
        if (row.browser.band_clsid && !SetText(HKEY_LOCAL_MACHINE, band, row.browser.band_clsid, ""))
            return Fail("cannot write the band's entry");
        if (row.browser.helper_clsid && !SetText(HKEY_LOCAL_MACHINE, helpers + row.browser.helper_clsid, nullptr, ""))
            return Fail("cannot write the helper object's entry");
    }
    return true;
}

bool WriteShellEntries(const std::string& folder)
{
    // The context-menu entry runs the band's scrap page; the browser reads it per user.
    if (!SetText(HKEY_CURRENT_USER, kContextMenuKey, nullptr, "res://" + folder + "\\SnabberBand.dll/scrap.htm") ||
        !SetNumber(HKEY_CURRENT_USER, kContextMenuKey, "Contexts", 0x31))
        return Fail("cannot write the context-menu entry");
    std::optional<std::string> link = ToLinuxPath(DesktopLinkPath());
    // A path that does not map opens nothing, so the stream fails and the check below reports it.
    std::ofstream out(link.value_or(std::string()), std::ios::binary | std::ios::trunc);
    out << "[Shortcut]\nTarget=" << folder << "\\" << kNotifierName << "\nWorkingDirectory=" << folder << "\n";
    if (!link || !out.flush())
        return Fail("cannot write the desktop link");
    // Creates the uninstall list key, or opens it if present, so that it exists before the entry
    // is written under it.
    HKEY list = nullptr;
    if (RegCreateKeyEx(HKEY_LOCAL_MACHINE, kUninstallKeyPath, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &list,
                       nullptr) != ERROR_SUCCESS)
        return Fail("cannot create the uninstall list");
    RegCloseKey(list);
    UninstallEntry entry{kPackageName, folder + "\\" + kUninstallerName, std::nullopt};
    return entry.Write() || Fail("cannot write the uninstall entry");
}

} // namespace

std::string InstallationFolder()
{
    // If Program Files cannot be found, this gives just "\Zunt".
    return SpecialFolder(CSIDL_PROGRAM_FILES) + "\\Zunt";
}

std::string DesktopLinkPath()
{
    return SpecialFolder(CSIDL_DESKTOPDIRECTORY) + "\\" + kLinkName;
}

bool InstallIntoPrefix(const InstallOptions& options)
{
    std::string folder = InstallationFolder();
    if (!CreateDirectoryTree(folder.c_str()))
        return Fail("cannot create " + folder);
    // The folder must exist before any copy; the chain stops at the first stage that fails.
    return InstallFiles(options, folder) && WriteSettings(options, folder) && RegisterLibraries(folder) &&
           WriteShellEntries(folder);
}
