// Feeds arbitrary bytes to the manifest reader: it must refuse or read them, never crash, and
// whatever it reads must keep to the rules that keep files inside the installation, and name
// every download by an address that libcurl reads as a plain web address.

#include <shared/installer/ManifestReader.h>
#include <shared/installer/ManifestRules.h>

#include <platform/net/UrlParts.h>

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Manifest manifest;
    std::string_view text(reinterpret_cast<const char*>(data), size);
    if (ManifestReader::Read(text, &manifest) != ManifestError::None)
        return manifest.files.empty() ? 0 : (std::abort(), 0);
    for (const ManifestFile& file : manifest.files)
        if (!IsSafePathComponent(file.name) || !IsSafeFolderText(file.target_folder, true) ||
            !win::ParseWebUrl(file.source_url))
            std::abort();
    return 0;
}
