#pragma once

// The update chain's authentication: a detached Ed25519 signature of the manifest's bytes, served
// beside it as "<manifest>.sig" (the 64 signature bytes), checked against the public key the setup
// stores as HKLM "Software\Orvane\Zunt" UpdateKey (64 hexadecimal digits, the raw key). Without
// the setting no manifest is taken at all (the setup always stores one, and a missing key must not
// turn the check off); with it, an unsigned manifest, a bad signature or a key that does not read
// all refuse the update.

#include <optional>
#include <string>
#include <string_view>

inline constexpr char kUpdateKeyValue[] = "UpdateKey";
inline constexpr char kSignatureSuffix[] = ".sig";
inline constexpr std::size_t kEd25519KeyBytes = 32;
inline constexpr std::size_t kEd25519SignatureBytes = 64;

// The UpdateKey setting as it is stored; nothing when it is absent or empty.
std::optional<std::string> ReadUpdateKey();

// True when signature is key's Ed25519 signature of manifest. A key that is not 64 hexadecimal
// digits, or a signature that is not 64 bytes, is never good.
bool IsManifestSignedBy(std::string_view manifest, std::string_view signature, const std::string& key_hex);
