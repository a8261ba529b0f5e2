#pragma once

// How `reg` shows values and reads the data it is given.
//
// `reg query` shows values as people read them: text up to its first terminator, numbers in hex,
// bytes as hex digits. `reg export` writes every byte exactly, one line per value, so that two
// exports differ exactly where the registries do:
//
//   [HKEY_CURRENT_USER\Software\Example]
//   @=REG_SZ:"default value\0"
//   "Name"=REG_SZ:"text written without its terminator"
//   "Count"=REG_DWORD:0x0000002a
//   "Blob"=REG_BINARY:00 ff 10
//
// Keys come depth first and, like values, in the registry's own order (names without regard to
// case). In quoted text, \\ \" \0 \t \n \r stand for themselves and \xHH for any other control
// byte or byte that is not part of valid UTF-8.

#include <platform/base/Types.h>

#include <optional>
#include <string>

namespace reg {

std::string TypeName(win::DWORD type);
std::optional<win::DWORD> ParseType(const std::string& name);

std::string DisplayData(win::DWORD type, const std::string& bytes);
std::string ExportValue(const std::string& name, win::DWORD type, const std::string& bytes);
std::string ExportKeyLine(const std::string& path);

// The bytes `reg add` stores for /d text of a type, as Windows' reg does: text with its
// terminator, REG_MULTI_SZ strings separated by "\0" in the text, numbers in decimal or 0x hex,
// bytes as hex digits. False with a message when the text does not fit the type.
bool ParseData(win::DWORD type, const std::string& text, std::string& bytes, std::string& error);

} // namespace reg
