#include <shared/installer/CWebInstaller.h>

#include <shared/installer/CInstallProgress.h>
#include <shared/installer/FileDigest.h>
#include <shared/installer/FileDownload.h>
#include <shared/installer/FileHelpers.h>
#include <shared/installer/FolderTokens.h>
#include <shared/installer/HttpFetchToBuffer.h>
#include <shared/installer/InstallRecord.h>
#include <shared/installer/InstallerLimits.h>
#include <shared/installer/ManifestRules.h>
#include <shared/installer/ManifestSignature.h>
#include <shared/installer/PartialDownload.h>
#include <shared/installer/RecordPath.h>
#include <shared/installer/UninstallEntry.h>

#include <platform/base/Errors.h>
#include <platform/kernel/File.h>
#include <platform/kernel/SpecialFolder.h>
#include <platform/kernel/Sync.h>
#include <platform/net/UrlParts.h>

#include <algorithm>
#include <set>
#include <thread>


using namespace win;

namespace {

std::string PackageKeyPath(const std::string& package)
{
    return kWebInstallerKeyPath + package;
}

// The folder part of a path, without its trailing backslash.
std::string FolderOf(const std::string& path)
{
    std::size_t at = path.rfind('\\');
    return at == std::string::npos ? std::string() : path.substr(0, at);
}

// The leading decimal number of a Version text, as the updater writes it to PackageVersion;
// nothing when the text starts with no digit.
std::optional<unsigned long long> LeadingNumber(const std::string& text)
{
    unsigned long long value = 0;
    std::size_t digits = 0;
    for (; digits < text.size() && text[digits] >= '0' && text[digits] <= '9'; ++digits)
        value = std::min<unsigned long long>(value * 10 + static_cast<unsigned>(text[digits] - '0'), 0xFFFFFFFFull + 1);
    if (digits == 0)
        return std::nullopt;
    return value;
}

} // namespace

const char* UpdateRefusalText(UpdateRefusal refusal)
{
    switch (refusal) {
    case UpdateRefusal::NoUpdateKey:
        return "업데이트 정보를 확인할 키가 설치되어 있지 않아 업데이트하지 않았습니다. 준트스내버를 다시 설치해 주세요.";
    case UpdateRefusal::BadSignature:
        return "업데이트 정보의 서명이 올바르지 않아 업데이트하지 않았습니다.";
    case UpdateRefusal::OlderVersion:
        return "업데이트 정보가 설치된 것보다 오래된 버전이어서 업데이트하지 않았습니다.";
    case UpdateRefusal::None:
        break;
    }
    return nullptr;
}

CWebInstaller::CWebInstaller(InstallerVariant variant)
    : variant_(variant), pace_ms_(installer::kUpdaterPaceMilliseconds),
      deadline_ms_(ReadMachineNumber(kInstallKeyPath, kRequestDeadlineValue).value_or(installer::kRequestDeadlineMs))
{
}

CWebInstaller::~CWebInstaller()
{
    if (own_cancel_)
        CloseHandle(own_cancel_);
}

HANDLE CWebInstaller::CancelEvent()
{
    if (!cancel_)
        cancel_ = own_cancel_ = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    return cancel_;
}

bool CWebInstaller::Cancelled() const
{
    return (cancel_ && WaitForSingleObject(cancel_, 0) == WAIT_OBJECT_0) || (Paced() && progress_->IsCancelled());
}

template <typename Result, typename Work> Result CWebInstaller::Await(Work work)
{
    if (!Paced())
        return work();
    // The request reads the event on the worker, so it is made before the worker starts.
    HANDLE cancel = CancelEvent();
    HANDLE done = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    Result result{};
    std::thread worker([&] {
        result = work();
        SetEvent(done);
    });
    while (WaitForSingleObject(done, 0) != WAIT_OBJECT_0) {
        progress_->PumpUntil(done, INFINITE, true);
        if (progress_->IsCancelled()) {
            SetEvent(cancel);
            WaitForSingleObject(done, INFINITE);
        }
    }
    worker.join();
    CloseHandle(done);
    return result;
}

void CWebInstaller::SetUpdateHost(const std::string& base)
{
    update_host_ = base;
    while (!update_host_.empty() && update_host_.back() == '/')
        update_host_.pop_back();
}

void CWebInstaller::SetManifestUrl(const std::string& url)
{
    manifest_url_ = url;
}

std::string CWebInstaller::ManifestAddress() const
{
    return !manifest_url_.empty() && manifest_url_.front() == '/' ? update_host_ + manifest_url_ : manifest_url_;
}

int CWebInstaller::FetchManifest()
{
    refusal_ = UpdateRefusal::None;
    std::optional<std::string> key = ReadUpdateKey();
    if (!key) {
        refusal_ = UpdateRefusal::NoUpdateKey;
        return 0;
    }
    std::string url = ManifestAddress();
    std::string text;
    if (HttpFetchDocument(url.c_str(), deadline_ms_, &text, cancel_) != kFetchDone)
        return 0;
    if (!IsSignedBy(url, text, *key)) {
        refusal_ = UpdateRefusal::BadSignature;
        return 0;
    }
    records_.reset();
    RecordList list;
    // A manifest that is refused leaves no list, so the run writes nothing.
    if (!ParseManifest(list, text))
        return 0;
    records_ = std::move(list);
    return 1;
}

bool CWebInstaller::IsSignedBy(const std::string& url, const std::string& text, const std::string& key) const
{
    std::string signature;
    return HttpFetchDocument((url + kSignatureSuffix).c_str(), deadline_ms_, &signature, cancel_) == kFetchDone &&
           IsManifestSignedBy(text, signature, key);
}

int CWebInstaller::ParseManifest(RecordList& list, std::string_view text)
{
    refusal_ = UpdateRefusal::None;
    Manifest manifest;
    if (ManifestReader::Read(text, &manifest) != ManifestError::None || !IsTrusted(manifest))
        return 0;
    if (!IsNotOlder(manifest)) {
        refusal_ = UpdateRefusal::OlderVersion;
        return 0;
    }
    if (!HasApplicationFolder(manifest))
        return 0;
    installation_folder_ = ReadMachineText(kInstallKeyPath, kTivaroPathValue, kTivaroPathBufferSize);
    if (!ReadRoot(manifest))
        return 0;
    return ReadFiles(list, manifest) ? 1 : 0;
}

bool CWebInstaller::IsTrusted(const Manifest& manifest) const
{
    // With a signing key, the signature vouches for the digests and the digests for the files, so
    // a file without one would be vouched for by nothing. Files of an https update host come over
    // https too, or the update host's https would protect the manifest alone.
    bool needs_digest = ReadUpdateKey().has_value();
    std::optional<UrlParts> host = ParseWebUrl(update_host_);
    bool needs_https = host && host->scheme == "https";
    for (const ManifestFile& file : manifest.files) {
        if (needs_digest && file.sha256.empty())
            return false;
        std::optional<UrlParts> source = ParseWebUrl(file.source_url);
        if (needs_https && (!source || source->scheme != "https"))
            return false;
    }
    return true;
}

bool CWebInstaller::IsNotOlder(const Manifest& manifest) const
{
    // A manifest without a package number, or an installation without one, has nothing to
    // compare; the same number installs again, as a repair does.
    std::optional<DWORD> installed = ReadMachineNumber(kInstallKeyPath, kPackageVersionValue);
    std::optional<unsigned long long> offered = manifest.version ? LeadingNumber(*manifest.version) : std::nullopt;
    return !installed || !offered || *offered >= *installed;
}

bool CWebInstaller::ReadRoot(const Manifest& manifest)
{
    if (manifest.name)
        SetPackageName(*manifest.name);
    if (manifest.version && variant_ == InstallerVariant::Updater)
        SetPackageVersion(*manifest.version);
    if (manifest.default_folder) {
        SetDefaultFolder(*manifest.default_folder);
        if (default_folder_.empty())
            return false;
    }
    if (manifest.menu && variant_ == InstallerVariant::Notifier)
        SetMenu(*manifest.menu);
    return true;
}

bool CWebInstaller::ReadFiles(RecordList& list, const Manifest& manifest)
{
    list.clear();
    folders_made_.clear();
    total_changed_bytes_ = 0;
    for (const ManifestFile& entry : manifest.files) {
        auto file = std::make_unique<CWebInstallFile>(this);
        file->SetFields(entry);
        if (!file->SetTargetFolder(entry.target_folder)) {
            list.clear();
            return false;
        }
        file->CheckLocalState();
        if (file->State() != CWebInstallFile::kSame)
            total_changed_bytes_ += file->Size();
        list.push_back(std::move(file));
    }
    return true;
}

bool CWebInstaller::HasApplicationFolder(const Manifest& manifest) const
{
    // Checked before the root steps write anything: [APPLICATION] needs the manifest's folder,
    // or, in the notifier, the one stored under the package key.
    bool uses = false;
    for (const ManifestFile& file : manifest.files)
        uses |= UsesApplicationToken(file.target_folder);
    if (!uses || manifest.default_folder || !default_folder_.empty())
        return true;
    return variant_ == InstallerVariant::Notifier && manifest.name &&
           !ReadMachineText(PackageKeyPath(*manifest.name), kDefaultFolderValue, kDefaultFolderBufferSize).empty();
}

void CWebInstaller::SetPackageName(const std::string& name)
{
    if (!package_name_.empty())
        return;
    package_name_ = name;
    if (variant_ == InstallerVariant::Updater)
        return;
    std::string key = PackageKeyPath(name);
    CreateMachineKey(key);
    if (!default_folder_.empty())
        WriteMachineText(key, kDefaultFolderValue, default_folder_);
    else
        default_folder_ = ReadMachineText(key, kDefaultFolderValue, kDefaultFolderBufferSize);
}

void CWebInstaller::SetDefaultFolder(const std::string& text)
{
    // A folder stored under the package key wins over the notifier's manifest; the updater never
    // reads it, so its manifest's folder replaces it.
    if (!default_folder_.empty())
        return;
    std::optional<std::string> expanded = ExpandFolderTokens(text);
    if (!expanded)
        return;
    default_folder_ = *expanded;
    if (!package_name_.empty())
        WriteMachineText(PackageKeyPath(package_name_), kDefaultFolderValue, default_folder_);
}

void CWebInstaller::SetPackageVersion(const std::string& text)
{
    if (package_version_.empty())
        package_version_ = text;
}

void CWebInstaller::SetMenu(const std::string& menu)
{
    std::optional<std::string> programs = SpecialFolder(CSIDL_PROGRAMS);
    if (!programs)
        return;
    menu_folder_ = WithBackslash(*programs) + menu;
    if (!package_name_.empty())
        WriteMachineText(PackageKeyPath(package_name_), kMenuFolderValue, menu_folder_);
}

std::optional<std::string> CWebInstaller::ExpandFolderTokens(const std::string& text) const
{
    return ExpandFolderTokenText(text, default_folder_);
}

void CWebInstaller::CreateTargetFolder(const std::string& folder)
{
    if (folders_made_.insert(folder).second)
        CreateDirectoryTree(folder.c_str());
}

HRESULT CWebInstaller::DownloadFile(const CWebInstallFile& file, const std::string& path)
{
    // Target folders are made while the manifest is read; the installation folder may be missing
    // when the setup's files were removed.
    std::string folder = FolderOf(path);
    CreateDirectoryTree(folder.c_str());
    std::optional<std::string> partial = CreatePartialFile(folder);
    if (!partial)
        return HRESULT_FROM_WIN32(GetLastError());
    const char* temporary = partial->c_str();
    std::optional<Sha256Stream> digest;
    if (!file.Sha256().empty())
        digest.emplace();
    HRESULT result = DownloadInto(file, temporary, digest ? &*digest : nullptr);
    if (SUCCEEDED(result) && digest && digest->Finish() != file.Sha256())
        result = kBadDigest;
    if (SUCCEEDED(result) && !MarkProgramRunnable(temporary))
        result = HRESULT_FROM_WIN32(GetLastError());
    if (SUCCEEDED(result) && !MoveFileEx(temporary, path.c_str(), MOVEFILE_REPLACE_EXISTING))
        result = HRESULT_FROM_WIN32(GetLastError());
    if (FAILED(result))
        DeleteFile(temporary);
    return result;
}

HRESULT CWebInstaller::DownloadInto(const CWebInstallFile& file, const char* temporary, Sha256Stream* digest) const
{
    HANDLE handle = CreateFile(temporary, GENERIC_WRITE, 0, nullptr, TRUNCATE_EXISTING, 0, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return HRESULT_FROM_WIN32(GetLastError());
    DownloadRules rules;
    if (file.HasSize())
        rules.size = static_cast<ULONGLONG>(file.Size());
    rules.deadline_ms = deadline_ms_;
    rules.cancel = cancel_;
    rules.digest = digest;
    HRESULT result = DownloadToFile(file.SourceUrl(), handle, rules);
    if (!CloseHandle(handle) && SUCCEEDED(result))
        result = HRESULT_FROM_WIN32(GetLastError());
    return result;
}

bool CWebInstaller::MayRegister(const CWebInstallFile& file) const
{
    // Registering runs the library's code: only the update host's own files may do that. A digest,
    // when the manifest gives one, has been checked by the download already.
    return (file.Type() & CWebInstallFile::kTypeRegister) && !update_host_.empty() &&
           IsSameOrigin(file.SourceUrl(), update_host_);
}

bool CWebInstaller::InstallFile(const CWebInstallFile& file, HRESULT* result)
{
    if (file.State() == CWebInstallFile::kSame)
        return true;
    const std::string path = file.InstallPath();
    // The record path rule, as the uninstaller applies it: a file whose path resolves out of its
    // folder (a link put in the file's place) is neither written through nor registered.
    if (!LiesInside(path, {file.InstallFolder()})) {
        *result = E_ACCESSDENIED;
        return false;
    }
    *result = Await<HRESULT>([&] { return DownloadFile(file, path); });
    if (FAILED(*result))
        return false;
    if (MayRegister(file))
        RegisterServerDll(path.c_str(), TRUE);
    return true;
}

int CWebInstaller::WriteFileRecord(const CWebInstallFile& file)
{
    InstallRecord record{file.Version(),
                         static_cast<DWORD>(file.Size()),
                         file.InstallFolder(),
                         static_cast<DWORD>(file.Type()),
                         static_cast<DWORD>(file.ShortCut()),
                         file.Alias(),
                         static_cast<DWORD>(file.Uninstall())};
    record.Write(package_name_, file.Name());
    std::optional<std::string> uninstaller = UninstallerPath();
    if (variant_ == InstallerVariant::Notifier && (file.Type() & CWebInstallFile::kTypeOwnFolder) && uninstaller)
        UninstallEntry{package_name_, *uninstaller, DisplayVersion()}.Write();
    return 0;
}

std::optional<std::string> CWebInstaller::UninstallerPath() const
{
    // The entry runs the installation's own uninstaller, never a file the manifest chose: the
    // manifest decides only that an entry is written.
    std::string folder = !installation_folder_.empty() ? installation_folder_ : default_folder_;
    if (folder.empty())
        return std::nullopt;
    return WithBackslash(folder) + kUninstallerName;
}

std::optional<std::string> CWebInstaller::DisplayVersion() const
{
    if (records_)
        for (const auto& file : *records_)
            if (file->IsDefault())
                return file->Version();
    return std::nullopt;
}

void CWebInstaller::StartProgress()
{
    LONGLONG total = 0;
    for (const auto& file : *records_)
        total += file->Size();
    progress_->SetProgressRange(0, total, 1);
    progress_->SetMessageText(kUpdatingText);
}

bool CWebInstaller::BeforeFile()
{
    // The pause answers messages all along, so the window paints and a cancel acts in it.
    progress_->PumpUntil(nullptr, pace_ms_, true);
    progress_->PumpMessages(true);
    return !progress_->IsCancelled();
}

int CWebInstaller::EndCancelled()
{
    if (Paced() && Cancelled())
        progress_->ShowMessage(kUpdateCancelledText);
    return 0;
}

void CWebInstaller::RemoveStalePartials() const
{
    // A run killed during a download leaves its partial file; the next one clears the folders
    // its own files go to.
    std::set<std::string> folders;
    for (const auto& file : *records_)
        folders.insert(FolderOf(file->InstallPath()));
    for (const std::string& folder : folders)
        RemoveStalePartialFiles(folder);
}

int CWebInstaller::Run()
{
    if (!records_ && !Await<int>([this] { return FetchManifest(); }))
        return EndCancelled();
    RemoveStalePartials();
    if (Paced())
        StartProgress();
    LONGLONG position = 0;
    for (const auto& file : *records_) {
        if (Paced() && !BeforeFile())
            return EndCancelled();
        HRESULT result = S_OK;
        if (!InstallFile(*file, &result))
            return Cancelled() ? EndCancelled() : result;
        position += file->Size();
        if (Paced())
            progress_->SetProgressPos(position);
        WriteFileRecord(*file);
    }
    records_.reset();
    return 1;
}
