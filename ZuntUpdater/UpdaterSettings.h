#pragma once

// The updater's settings and texts.

#include <platform/base/Types.h>

#include <optional>
#include <string>

// The key under which the class library keeps the programs' profiles (the progress window's place).
inline constexpr char kAppRegistryKey[] = "로컬 응용 프로그램 마법사에서 생성한 응용 프로그램";

// The PackageVersion a good run writes: the decimal number at the start of the manifest's Version
// (leading blanks, a sign, digits). Nothing when the manifest had no Version or it reads 0, so the
// old value stays: a run that cannot name its version must not look like an installed one, or the
// notifier's check would offer the same update forever.
std::optional<win::DWORD> PackageVersionToWrite(const std::string& version_text);

// The notifier's command line: the installation folder and the program's name, quoted.
std::string NotifierCommandLine(const std::string& folder, const std::string& file_name);
// Starts the notifier without waiting for it; false when it could not be started.
bool StartNotifier();
