#pragma once

// Reads an update manifest into plain records, without touching the disk or the registry.
//
// The manifest is XML in code page 949 with the root element ZuntUpdateFiles (the first child
// node of that name). Its attributes Name, DefaultFolder, Menu and Version describe the package;
// the first child element File and every following sibling element, of whatever name, are the
// files, each field the text of its child element of that name. Every text that will become a
// path, a registry key or an address is checked (ManifestRules.h); a manifest that breaks one
// rule is refused whole, so that a half-trusted manifest never writes anything.

#include <platform/base/Types.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// One File element; texts are UTF-8, numbers as atol reads them.
struct ManifestFile {
    std::string name;
    std::string alias;
    std::string target_folder;
    std::string source_url;
    win::LONG type = 0;
    win::LONG size = 0;
    bool has_size = false; // a Size element with text was given
    std::string version;
    win::LONG shortcut = 0;
    bool is_default = false;
    std::string description;
    win::LONG uninstall = 0;
    // Lower-case hexadecimal SHA-256 of the file, empty when the manifest gives none.
    std::string sha256;
};

struct Manifest {
    std::optional<std::string> name;
    std::optional<std::string> default_folder;
    std::optional<std::string> menu;
    std::optional<std::string> version;
    std::vector<ManifestFile> files;
};

enum class ManifestError {
    None,
    NotText,        // not code page 949, or holds a zero byte
    Syntax,         // not well-formed XML
    NoRoot,         // no ZuntUpdateFiles element first of its name
    TooManyFiles,   // more than installer::kMaxManifestFiles
    BadPackageName, // Name cannot be a registry key name
    BadFolder,      // DefaultFolder, Menu or a TargetFolder that could leave its token's folder
    BadFileName,    // a file Name holding a separator, "..", a drive or a wildcard
    BadSourceUrl,   // not an http or https address
    BadDigest,      // SHA256 that is not 64 hexadecimal digits
    BadField,       // a text longer than installer::kMaxFieldLength, or a negative Size
};

class ManifestReader {
public:
    static ManifestError Read(std::string_view text, Manifest* manifest);

    // The number at the start of text as atol reads it (blanks, sign, digits), held to 32 bits.
    static win::LONG ParseLong(std::string_view text);
};
