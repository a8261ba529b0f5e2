/*
 * Builds the package folder the update host serves: copies the deliverables under their installed
 * names, writes one manifest text under both manifest file names plus the version page, and signs
 * the manifests last. Each manifest entry is computed from the copy in the folder, so copying must
 * come first. LoadOrMakeSigningKey keeps the signing key in a file so that repeated packages share
 * it.
 */
#include "PackageFolder.h"

#include "Deliverables.h"

#include <shared/installer/CWebInstaller.h>
#include <shared/installer/FileDigest.h>
#include <shared/installer/FileHelpers.h>
#include <tools/service/update/PackageSigner.h>

#include <platform/kernel/Path.h>

#include <openssl/evp.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

std::string FileVersion(const fs::path& file)
{
    std::string windows = win::ToWindowsPath(file.string());
    win::DWORD high = 0;
    win::DWORD low = 0;
    // Empty when the file carries no version numbers, which leaves the manifest's Version element
    // empty.
    return GetFileVersionNumbers(windows.c_str(), &high, &low) ? FormatVersionString(high, low) : std::string();
}

bool FileElement(const PackageOptions& options, const Deliverable& row, std::string* text)
{
    fs::path file = options.folder / row.windows_name;
    std::error_code error;
    // Size and digest are both read before either is checked, so one message covers both failures.
    auto size = fs::file_size(file, error);
    std::optional<std::string> digest = Sha256OfFile(win::ToWindowsPath(file.string()).c_str());
    if (error || !digest) {
        std::fprintf(stderr, "setup: cannot read %s\n", file.c_str());
        return false;
    }
    std::ostringstream out;
    out << "  <File>\n    <Name>" << row.windows_name << "</Name>\n"
        << "    <TargetFolder>" << kFolderToken << "</TargetFolder>\n";
    out << "    <SourceURL>" << options.update_host << "/zdownload/" << row.windows_name << "</SourceURL>\n"
        << "    <Type>" << row.manifest_type << "</Type>\n    <Size>" << size << "</Size>\n"
        << "    <Version>" << FileVersion(file) << "</Version>\n    <Uninstall>0</Uninstall>\n"
        << "    <SHA256>" << *digest << "</SHA256>\n  </File>\n";
    *text += out.str();
    return true;
}

bool WriteText(const fs::path& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    // The flush reports a failed open or write through the stream's state.
    return static_cast<bool>(out.flush());
}

bool CopyDeliverables(const PackageOptions& options)
{
    for (const Deliverable& row : Deliverables()) {
        std::error_code error;
        // Each file takes its installed name as it is copied.
        fs::copy_file(options.from / row.build_name, options.folder / row.windows_name,
                      fs::copy_options::overwrite_existing, error);
        if (error) {
            std::fprintf(stderr, "setup: cannot copy %s: %s\n", row.build_name, error.message().c_str());
            return false;
        }
    }
    return true;
}

} // namespace

bool WritePackageFolder(const PackageOptions& options)
{
    std::error_code error;
    fs::create_directories(options.folder, error);
    if (error || !CopyDeliverables(options))
        return false;
    // Names, folders and numbers are ASCII, so the text is already code page 949.
    std::string manifest = "<?xml version=\"1.0\" encoding=\"euc-kr\"?>\n<ZuntUpdateFiles Name=\"" +
                           std::string(kPackageName) + "\" Version=\"" + std::to_string(options.version) +
                           "\" DefaultFolder=\"" + kFolderToken + "\">\n";
    for (const Deliverable& row : Deliverables())
        if (!FileElement(options, row, &manifest))
            return false;
    manifest += "</ZuntUpdateFiles>\n";
    std::string page = std::to_string(options.version) + "\n";
    // Both manifest names get the same text; only the last component of each configured path is
    // used.
    if (!WriteText(options.folder / fs::path(kNotifierManifestPath).filename(), manifest) ||
        !WriteText(options.folder / fs::path(kUpdaterManifestPath).filename(), manifest) ||
        !WriteText(options.folder / fs::path(kVersionPagePath).filename(), page)) {
        std::fprintf(stderr, "setup: cannot write the manifests into %s\n", options.folder.c_str());
        return false;
    }
    // Signing follows every manifest write, since it signs each "*.xml" at the top of the folder.
    if (!SignPackageFolder(options.folder, options.signing_key_hex)) {
        std::fprintf(stderr, "setup: cannot sign the manifests\n");
        return false;
    }
    return true;
}

namespace {

std::string PublicHalf(const std::string& private_hex)
{
    // The public key is a function of the seed: sign nothing, read it back through OpenSSL.
    unsigned char seed[32];
    // A seed is exactly 32 bytes, 64 hex digits; anything else gives an empty result, which the
    // caller treats as failure.
    if (private_hex.size() != 64)
        return {};
    for (size_t i = 0; i < 32; ++i) {
        unsigned value = 0;
        if (std::sscanf(private_hex.c_str() + 2 * i, "%2x", &value) != 1)
            return {};
        seed[i] = static_cast<unsigned char>(value);
    }
    EVP_PKEY* key = EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr, seed, sizeof seed);
    unsigned char raw[32];
    size_t length = sizeof raw;
    std::string hex;
    if (key && EVP_PKEY_get_raw_public_key(key, raw, &length) == 1) {
        static const char digits[] = "0123456789abcdef";
        for (size_t i = 0; i < length; ++i)
            hex += {digits[raw[i] >> 4], digits[raw[i] & 15]};
    }
    // Freeing a null key does nothing in OpenSSL, so a rejected seed needs no separate path.
    EVP_PKEY_free(key);
    return hex;
}

} // namespace

bool LoadOrMakeSigningKey(const fs::path& file, std::string* private_hex, std::string* public_hex)
{
    std::ifstream in(file);
    // Only the first line is the key; an empty public half means the stored text is not a key.
    if (in && std::getline(in, *private_hex)) {
        *public_hex = PublicHalf(*private_hex);
        return !public_hex->empty();
    }
    std::optional<SigningKey> key = GenerateSigningKey();
    if (!key)
        return false;
    // A mask of 077 makes the new file readable and writable by its owner only; the old mask is
    // restored at once.
    mode_t old_mask = umask(077);
    bool written = WriteText(file, key->private_hex + "\n");
    umask(old_mask);
    *private_hex = key->private_hex;
    *public_hex = key->public_hex;
    // The new key is handed back even when it could not be saved.
    return written;
}
