#pragma once

// The update host's package folder, as zunt-service --update-folder serves it: the deliverables,
// both manifests (with the files' sizes, versions and SHA-256 digests), the version page, and a
// signature beside each manifest.

#include <filesystem>
#include <string>

struct PackageOptions {
    std::filesystem::path from;    // the folder holding the built deliverables
    std::filesystem::path folder;  // the package folder to write
    std::string update_host;       // "http://host:port", the manifests' SourceURL base
    unsigned long version = 1;     // the manifests' Version and the version page's number
    std::string signing_key_hex;   // the private key the manifests are signed with
};

// Writes the package folder; false, with a line on stderr, when a file or a signature failed.
bool WritePackageFolder(const PackageOptions& options);

// The private key kept in file (its public half in *public_hex), made and written (mode 0600)
// when the file does not exist yet, so that later packages are signed with the same key.
bool LoadOrMakeSigningKey(const std::filesystem::path& file, std::string* private_hex, std::string* public_hex);
