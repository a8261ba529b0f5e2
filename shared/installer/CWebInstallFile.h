#pragma once

// One file of an update manifest, its folder and how the copy on disk compares with it.

#include <shared/installer/ManifestReader.h>

#include <platform/base/Types.h>

#include <string>

class CWebInstaller;

class CWebInstallFile {
public:
    enum State : int { kSame = 0, kMissing = 1, kDiffers = 2 };

    explicit CWebInstallFile(CWebInstaller* owner);

    // Takes the manifest's fields; the target folder goes through SetTargetFolder.
    void SetFields(const ManifestFile& file);
    // Expands the folder text, creates the folder with its parents and keeps it with a trailing
    // backslash. False when a token of it has no folder.
    bool SetTargetFolder(const std::string& text);
    // Sets the state, the local size and the local version from the file at InstallPath().
    void CheckLocalState();

    // Where the file is installed: the installation folder, or the target folder when there is no
    // installation folder or Type has bit 4; then the Name.
    std::string InstallPath() const { return InstallFolder() + name_; }
    // The folder of InstallPath(), with its backslash: what the file's record names.
    std::string InstallFolder() const;

    const std::string& TargetFolderText() const { return target_folder_text_; }
    const std::string& TargetFolder() const { return target_folder_; }
    const std::string& Name() const { return name_; }
    const std::string& SourceUrl() const { return source_url_; }
    const std::string& Alias() const { return alias_; }
    int State() const { return state_; }
    win::LONG Type() const { return type_; }
    win::LONG Size() const { return size_; }
    bool HasSize() const { return has_size_; }
    win::DWORD LocalSize() const { return local_size_; }
    const std::string& Version() const { return version_; }
    const std::string& LocalVersion() const { return local_version_; }
    win::LONG ShortCut() const { return shortcut_; }
    bool IsDefault() const { return is_default_; }
    const std::string& Description() const { return description_; }
    win::LONG Uninstall() const { return uninstall_; }
    const std::string& Sha256() const { return sha256_; }

    // Type bits.
    static constexpr win::LONG kTypeRegister = 1;
    static constexpr win::LONG kTypeOwnFolder = 4;

private:
    std::string target_folder_text_;
    std::string target_folder_;
    std::string name_;
    std::string source_url_;
    std::string alias_;
    int state_ = kMissing;
    win::LONG type_ = 0;
    win::LONG size_ = 0;
    bool has_size_ = false;
    win::DWORD local_size_ = 0;
    std::string version_;
    std::string local_version_;
    win::LONG shortcut_ = 0;
    bool is_default_ = false;
    std::string description_;
    win::LONG uninstall_ = 0;
    std::string sha256_;
    CWebInstaller* owner_;
};
