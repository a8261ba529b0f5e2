#pragma once

// Signs the manifests of a package folder, as the setup does when it writes one and as the tests
// do for the update host: each "*.xml" at the top of the folder gets "<name>.sig" beside it, the
// detached Ed25519 signature of its bytes that the installer engine checks against UpdateKey.

#include <filesystem>
#include <optional>
#include <string>

struct SigningKey {
    std::string private_hex; // the 32-byte seed, in hexadecimal; never printed
    std::string public_hex;  // the raw public key, in hexadecimal: the UpdateKey setting
};

// A fresh key pair; nothing when the system's random source fails.
std::optional<SigningKey> GenerateSigningKey();

// The 64 signature bytes of data under private_hex; nothing when the key does not read.
std::optional<std::string> SignBytes(const std::string& data, const std::string& private_hex);

// Writes "<manifest>.sig" for every "*.xml" file at the top of folder. False when a key, a read or
// a write failed.
bool SignPackageFolder(const std::filesystem::path& folder, const std::string& private_hex);
