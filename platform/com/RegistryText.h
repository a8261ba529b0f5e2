#pragma once

// Text values of the registry as COM keeps them: REG_SZ written with its terminator, read with
// or without one.

#include <platform/registry/Registry.h>

#include <optional>
#include <string>

namespace win {

// The value's text, or nothing when the key or value is missing or is not text.
std::optional<std::string> ReadRegistryText(HKEY root, const std::string& key, const char* value);
// Creates the key as needed; value "" is the default value.
bool WriteRegistryText(HKEY root, const std::string& key, const char* value, const std::string& text);
bool CreateRegistryKey(HKEY root, const std::string& key);
bool KeyExists(HKEY root, const std::string& key);
// Removes the key and everything below it; a missing key is no failure.
bool DeleteRegistryTree(HKEY root, const std::string& key);
// Removes the key only when nothing is left in it.
void DeleteKeyIfEmpty(HKEY root, const std::string& key);

} // namespace win
