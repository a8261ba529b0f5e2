#pragma once

// Every limit of the installer engine and its helpers, in one place.

#include <platform/base/Types.h>

#include <cstddef>

namespace installer {

// A manifest is a few kilobytes; anything past this is not one, whatever its Content-Length says.
inline constexpr win::ULONGLONG kMaxManifestBytes = 1024 * 1024;
// A path handed to CreateDirectoryTree, without its terminator.
inline constexpr std::size_t kMaxDirectoryTreePath = win::MAX_PATH - 1;
// A file Name, a folder component or a package name: one registry key name long at most.
inline constexpr std::size_t kMaxNameLength = 255;
// A manifest's text fields (addresses, versions, descriptions).
inline constexpr std::size_t kMaxFieldLength = 2048;
// Files in one manifest.
inline constexpr std::size_t kMaxManifestFiles = 1000;
// A downloaded file when neither the manifest's Size nor a Content-Length says how long it is: the
// largest Size a manifest can give.
inline constexpr win::ULONGLONG kMaxDownloadBytes = 0x7FFFFFFF;
// Bytes read from the network in one InternetReadFile call.
inline constexpr win::DWORD kReadPieceBytes = 64 * 1024;
// The longest one request of the engine may take (the manifest, its signature, one file) when
// the setting RequestDeadline does not say; the notifier's window waits on it.
inline constexpr win::DWORD kRequestDeadlineMs = 120 * 1000;
// Pause of the updater's run before each file, which keeps its progress window painted.
inline constexpr win::DWORD kUpdaterPaceMilliseconds = 200;
// Characters of a SHA-256 digest written in hexadecimal.
inline constexpr std::size_t kSha256HexLength = 64;

} // namespace installer
