/*
 * Holds one manifest file entry for its owning installer. SetFields copies the manifest values,
 * and SetTargetFolder expands and creates the folder through the owner. CheckLocalState compares
 * the copy on disk with the entry, reading it at a path that depends on the target folder, so
 * SetTargetFolder comes first.
 */
#include <shared/installer/CWebInstallFile.h>

#include <shared/installer/CWebInstaller.h>
#include <shared/installer/FileHelpers.h>
#include <shared/installer/InstallRecord.h>

using namespace win;

namespace {

// The size GetPlainFileSize is compared against to detect a missing file.
constexpr DWORD kNoFile = 0xFFFFFFFF;

void TrimTrailingBlanks(std::string& text)
{
    // Drops spaces and the control characters from tab through carriage return.
    while (!text.empty() && (text.back() == ' ' || (text.back() >= '\t' && text.back() <= '\r')))
        text.pop_back();
}

} // namespace

CWebInstallFile::CWebInstallFile(CWebInstaller* owner) : owner_(owner) {}

void CWebInstallFile::SetFields(const ManifestFile& file)
{
    name_ = file.name;
    alias_ = file.alias;
    source_url_ = file.source_url;
    type_ = file.type;
    size_ = file.size;
    has_size_ = file.has_size;
    version_ = file.version;
    is_default_ = file.is_default;
    shortcut_ = file.shortcut;
    description_ = file.description;
    uninstall_ = file.uninstall;
    sha256_ = file.sha256;
}

bool CWebInstallFile::SetTargetFolder(const std::string& text)
{
    target_folder_text_ = text;
    std::optional<std::string> expanded = owner_->ExpandFolderTokens(text);
    if (!expanded)
        return false;
    // The owner creates each distinct folder once per manifest read.
    owner_->CreateTargetFolder(*expanded);
    target_folder_ = WithBackslash(*expanded);
    return true;
}

std::string CWebInstallFile::InstallFolder() const
{
    const std::string& installation = owner_->InstallationFolder();
    bool own_folder = installation.empty() || (type_ & kTypeOwnFolder);
    return WithBackslash(own_folder ? target_folder_ : installation);
}

void CWebInstallFile::CheckLocalState()
{
    std::string path = InstallPath();
    local_size_ = GetPlainFileSize(path.c_str());
    if (local_size_ == kNoFile) {
        local_size_ = 0;
        state_ = kMissing;
        return;
    }
    // The size is compared in 32 bits. On a mismatch, the local version is left unread.
    if (local_size_ != static_cast<DWORD>(size_)) {
        state_ = kDiffers;
        return;
    }
    DWORD high = 0;
    DWORD low = 0;
    // The version resource is used first, and a file without one falls back to the version
    // recorded for this package and name.
    local_version_ = GetFileVersionNumbers(path.c_str(), &high, &low)
                         ? FormatVersionString(high, low)
                         : InstallRecord::ReadVersion(owner_->PackageName(), name_);
    TrimTrailingBlanks(local_version_);
    state_ = local_version_ == version_ ? kSame : kDiffers;
}
