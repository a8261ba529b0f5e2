#pragma once

// The installer engine: brings the installed files up to date from an update manifest on the
// update host. It fetches the manifest, compares every listed file with the copy on disk,
// downloads the missing and differing ones, registers the libraries that ask for it and records
// every file in the registry.
//
// One engine serves both programs that run it; the variant decides the few differences:
// - the notifier's engine runs to the end without a word, lets a DefaultFolder stored under the
//   package key win over the manifest's, records the Start-menu folder and writes the package's
//   uninstall entry;
// - the updater's engine reads the package Version, always takes the manifest's DefaultFolder,
//   writes no uninstall entry, and paces its run through a progress window that can cancel it
//   between files.
//
// Calling order: construct, SetUpdateHost, SetManifestUrl (and for the updater SetProgress), Run.
// A completed run empties the record list, so one engine serves one run.

#include <shared/installer/CWebInstallFile.h>

#include <platform/base/Types.h>

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

class CInstallProgress;
class Sha256Stream;

enum class InstallerVariant { Notifier, Updater };

// The manifests and the version page on the update host.
inline constexpr char kNotifierManifestPath[] = "/zdownload/ZuntAutoUpdate.xml";
inline constexpr char kUpdaterManifestPath[] = "/zdownload/ZuntRestrictUpdate.xml";
inline constexpr char kVersionPagePath[] = "/zdownload/snabber_version.html";

// The updater's texts.
inline constexpr char kUpdatingText[] = "준트스내버를 업데이트 하는중 입니다.\n\n잠시만 기다려 주세요.";
inline constexpr char kUpdateCancelledText[] = "준트스내버 업데이트가 취소되었습니다.";

// Why a run refused its manifest, for the program that tells the member.
enum class UpdateRefusal {
    None,
    NoUpdateKey,  // no UpdateKey setting: nothing could vouch for a manifest
    BadSignature, // the manifest's signature is missing or is not the key's
    OlderVersion, // the manifest offers an older package than the one installed
};
// The sentence for a refusal; nullptr for None.
const char* UpdateRefusalText(UpdateRefusal refusal);

// A downloaded file whose SHA-256 is not the manifest's (the Windows value of TRUST_E_BAD_DIGEST).
inline constexpr win::HRESULT kBadDigest = static_cast<win::HRESULT>(0x80096010u);

class CWebInstaller {
public:
    using RecordList = std::vector<std::unique_ptr<CWebInstallFile>>;

    explicit CWebInstaller(InstallerVariant variant = InstallerVariant::Notifier);
    ~CWebInstaller();
    CWebInstaller(const CWebInstaller&) = delete;
    CWebInstaller& operator=(const CWebInstaller&) = delete;

    // The update host's base address ("http://host[:port]" or "https://host[:port]"), a setting of
    // the program that runs the engine. Manifest addresses that start with '/' are taken on it,
    // and only libraries downloaded from it are registered. Empty (the default) registers nothing.
    // An https host is used as such: its manifest must name https sources only.
    void SetUpdateHost(const std::string& base);
    void SetManifestUrl(const std::string& url);
    // The updater's progress window; not owned. Without one the run is not paced.
    void SetProgress(CInstallProgress* progress) { progress_ = progress; }
    // The pause before each file of the updater's run (installer::kUpdaterPaceMilliseconds).
    void SetPaceMilliseconds(win::DWORD milliseconds) { pace_ms_ = milliseconds; }
    // A manual-reset event another thread may signal to end the run: the request under way ends
    // at once, nothing more is downloaded or recorded, and Run returns 0. Not owned.
    void SetCancelEvent(win::HANDLE event) { cancel_ = event; }

    // 1 when every record was handled (also for a manifest without files); 0 when there is no
    // usable manifest, or the member cancelled the updater's run; the negative HRESULT of a
    // download that failed.
    int Run();

    // Fetches the manifest in one request and its signature beside it, which must be the
    // UpdateKey setting's; reads it then. Without the setting nothing is asked for: an update no
    // key vouches for could be anyone's. 1 with the record list in place, 0 without one. Each
    // request has the RequestDeadline setting's deadline.
    int FetchManifest();
    // Reads text into list; 1, or 0 for a manifest that is refused (nothing written then). A
    // manifest whose package Version is below the installed PackageVersion is refused, so that
    // an old signed manifest cannot be served again to take the installation back.
    int ParseManifest(RecordList& list, std::string_view text);
    // Why the last FetchManifest or ParseManifest refused its manifest; None when it did not, or
    // when the manifest could not be fetched or read at all.
    UpdateRefusal Refusal() const { return refusal_; }

    // Root attribute steps.
    void SetPackageName(const std::string& name);
    void SetDefaultFolder(const std::string& text);
    void SetPackageVersion(const std::string& text);
    void SetMenu(const std::string& menu);

    std::optional<std::string> ExpandFolderTokens(const std::string& text) const;
    // Creates an expanded target folder with its parents, once for each folder of the manifest
    // being read: a package's files mostly share one folder, and each walk up to the root costs a
    // path lookup per level.
    void CreateTargetFolder(const std::string& folder);

    // Downloads the file's SourceURL into a temporary name beside path and renames it over path
    // only when the answer was a whole 200 body of the manifest's Size (when given) and of its
    // SHA256 (when given). S_OK, or the failure's HRESULT with path untouched.
    win::HRESULT DownloadFile(const CWebInstallFile& file, const std::string& path);
    // The file's installation record and, in the notifier, the uninstall entry; returns 0.
    int WriteFileRecord(const CWebInstallFile& file);

    const std::string& PackageName() const { return package_name_; }
    const std::string& PackageVersion() const { return package_version_; }
    const std::string& DefaultFolder() const { return default_folder_; }
    const std::string& MenuFolder() const { return menu_folder_; }
    const std::string& InstallationFolder() const { return installation_folder_; }
    const std::string& ManifestUrl() const { return manifest_url_; }
    win::LONGLONG TotalChangedBytes() const { return total_changed_bytes_; }
    const RecordList* Records() const { return records_ ? &*records_ : nullptr; }

private:
    std::string ManifestAddress() const;
    // Whether url's ".sig" beside it is key's signature of text.
    bool IsSignedBy(const std::string& url, const std::string& text, const std::string& key) const;
    // What a manifest must hold beyond the reader's rules: digests when updates are signed, https
    // sources when the update host is https.
    bool IsTrusted(const Manifest& manifest) const;
    // False when the manifest's package Version is below the installed one.
    bool IsNotOlder(const Manifest& manifest) const;
    bool HasApplicationFolder(const Manifest& manifest) const;
    bool ReadRoot(const Manifest& manifest);
    bool ReadFiles(RecordList& list, const Manifest& manifest);
    // Downloads and registers the file when it is not the same; false with the HRESULT in *result.
    bool InstallFile(const CWebInstallFile& file, win::HRESULT* result);
    bool MayRegister(const CWebInstallFile& file) const;
    // The download into the temporary file; digest, when given, takes the bytes written.
    win::HRESULT DownloadInto(const CWebInstallFile& file, const char* temporary, Sha256Stream* digest) const;
    std::optional<std::string> DisplayVersion() const;
    // The installation's ZuntUninst.exe; nothing when neither the installation folder nor the
    // default folder is known.
    std::optional<std::string> UninstallerPath() const;
    void RemoveStalePartials() const;
    bool Paced() const { return variant_ == InstallerVariant::Updater && progress_; }
    // The cancel event is signalled, or the member cancelled in the progress window.
    bool Cancelled() const;
    // Runs a request: in the paced run on a worker while the progress window keeps answering and
    // a cancel there ends the request at once; otherwise on the caller's thread.
    template <typename Result, typename Work> Result Await(Work work);
    win::HANDLE CancelEvent();
    // 0 for a run that ends without its files, telling the member of a cancel in the updater.
    int EndCancelled();
    // The updater's pause and message pump before a file; false when the member cancelled.
    bool BeforeFile();
    void StartProgress();

    InstallerVariant variant_;
    UpdateRefusal refusal_ = UpdateRefusal::None;
    std::optional<RecordList> records_;
    std::string manifest_url_;
    std::string update_host_;
    std::string default_folder_;
    std::string menu_folder_;
    win::LONGLONG total_changed_bytes_ = 0;
    std::string package_name_;
    std::string package_version_;
    std::string installation_folder_;
    std::set<std::string> folders_made_;
    CInstallProgress* progress_ = nullptr;
    win::DWORD pace_ms_;
    win::DWORD deadline_ms_;
    win::HANDLE cancel_ = nullptr;
    win::HANDLE own_cancel_ = nullptr;
};
