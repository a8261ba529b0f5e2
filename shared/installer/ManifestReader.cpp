/*
 * Turns manifest text into a Manifest and refuses the whole of it at the first broken rule. Read
 * rejects zero bytes, converts from code page 949 to UTF-8, parses with TinyXML, and takes and
 * checks the root's four attributes. It then reads each file element and checks it before reading
 * the next. Fields missing from the XML keep ManifestFile's defaults, and numbers go through
 * ParseLong. On any error the output is reset to an empty Manifest, so a caller never holds part
 * of a refused manifest.
 */
#include <shared/installer/ManifestReader.h>

#include <shared/installer/InstallerLimits.h>
#include <shared/installer/ManifestRules.h>

#include <platform/base/Text.h>

#include <tinyxml.h>

#include <algorithm>
#include <limits>

namespace {

constexpr char kRootName[] = "ZuntUpdateFiles";
constexpr char kFileName[] = "File";

// The text of element's first child element called name, when its first child is text.
std::optional<std::string> ChildText(const TiXmlElement& element, const char* name)
{
    // Only the first child element of that name counts, and only when its first node is text: an
    // empty element, or one that opens with a comment or an element, gives nothing and leaves the
    // field's default.
    const TiXmlElement* child = element.FirstChildElement(name);
    if (!child || !child->FirstChild() || !child->FirstChild()->ToText())
        return std::nullopt;
    return std::string(child->FirstChild()->ToText()->Value());
}

std::optional<std::string> Attribute(const TiXmlElement& element, const char* name)
{
    const char* value = element.Attribute(name);
    return value ? std::optional<std::string>(value) : std::nullopt;
}

void ReadText(const TiXmlElement& element, const char* name, std::string* field)
{
    if (std::optional<std::string> text = ChildText(element, name))
        *field = *text;
}

void ReadNumber(const TiXmlElement& element, const char* name, win::LONG* field)
{
    // Text that does not start with a number reads as 0, as atol would read it.
    if (std::optional<std::string> text = ChildText(element, name))
        *field = ManifestReader::ParseLong(*text);
}

ManifestFile ReadFile(const TiXmlElement& element)
{
    ManifestFile file;
    ReadText(element, "Name", &file.name);
    ReadText(element, "Alias", &file.alias);
    ReadText(element, "TargetFolder", &file.target_folder);
    ReadText(element, "SourceURL", &file.source_url);
    ReadNumber(element, "Type", &file.type);
    ReadNumber(element, "Size", &file.size);
    // has_size tells an absent Size from a given 0, which size alone cannot, since both leave it
    // 0.
    file.has_size = ChildText(element, "Size").has_value();
    ReadText(element, "Version", &file.version);
    // Only true, in any letter case, sets the flag; any other text clears it.
    if (std::optional<std::string> flag = ChildText(element, "Default"))
        file.is_default = win::EqualsNoCase(*flag, "true");
    ReadNumber(element, "ShortCut", &file.shortcut);
    ReadText(element, "Description", &file.description);
    ReadNumber(element, "Uninstall", &file.uninstall);
    ReadText(element, "SHA256", &file.sha256);
    // Lowering here turns the upper-case digits that IsSha256Text also accepts into the stored
    // lower-case form.
    win::MakeLower(file.sha256);
    return file;
}

bool FitsField(const std::string& text)
{
    return text.size() <= installer::kMaxFieldLength;
}

ManifestError CheckFile(const ManifestFile& file)
{
    // size can be negative because ParseLong keeps a leading minus: a Size of -5 reads as -5.
    if (!FitsField(file.alias) || !FitsField(file.version) || !FitsField(file.description) || file.size < 0)
        return ManifestError::BadField;
    if (!IsSafePathComponent(file.name))
        return ManifestError::BadFileName;
    // [APPLICATION] may stand for a folder the manifest does not give (one stored under the package
    // key); the engine refuses the manifest when it has none.
    if (!IsSafeFolderText(file.target_folder, true))
        return ManifestError::BadFolder;
    if (!IsSafeSourceUrl(file.source_url))
        return ManifestError::BadSourceUrl;
    if (!file.sha256.empty() && !IsSha256Text(file.sha256))
        return ManifestError::BadDigest;
    return ManifestError::None;
}

ManifestError CheckRoot(const Manifest& manifest)
{
    if (manifest.name && !IsSafePathComponent(*manifest.name))
        return ManifestError::BadPackageName;
    if (manifest.default_folder && !IsSafeFolderText(*manifest.default_folder, false))
        return ManifestError::BadFolder;
    // Menu has no leading backslash, so one is added for IsSafeSubPath: Tools\Sub becomes
    // \Tools\Sub and both components are checked. An empty Menu becomes a lone backslash, which
    // trims to nothing and passes.
    if (manifest.menu && !IsSafeSubPath("\\" + *manifest.menu))
        return ManifestError::BadFolder;
    if (manifest.version && !FitsField(*manifest.version))
        return ManifestError::BadField;
    return ManifestError::None;
}

ManifestError ReadFiles(const TiXmlElement& root, Manifest* manifest)
{
    // The first element must be called File, but NextSiblingElement takes no name, so every later
    // sibling element counts as a file whatever its name.
    for (const TiXmlElement* element = root.FirstChildElement(kFileName); element;
         element = element->NextSiblingElement()) {
        // Checked before adding, so exactly kMaxManifestFiles files are accepted and one more is
        // refused.
        if (manifest->files.size() == installer::kMaxManifestFiles)
            return ManifestError::TooManyFiles;
        manifest->files.push_back(ReadFile(*element));
        // Each file is checked as soon as it is read, so reading stops at the first bad one.
        ManifestError error = CheckFile(manifest->files.back());
        if (error != ManifestError::None)
            return error;
    }
    return ManifestError::None;
}

} // namespace

ManifestError ManifestReader::Read(std::string_view text, Manifest* manifest)
{
    *manifest = Manifest();
    // A zero byte would end the C string handed to Parse and silently drop the rest of the text,
    // so it is refused up front.
    if (text.find('\0') != std::string_view::npos)
        return ManifestError::NotText;
    std::optional<std::string> utf8 = win::Cp949ToUtf8(text);
    if (!utf8)
        return ManifestError::NotText;
    TiXmlDocument document;
    document.Parse(utf8->c_str(), nullptr, TIXML_ENCODING_UTF8);
    if (document.Error())
        return ManifestError::Syntax;
    // FirstChild with a name passes over a declaration or comment before the root; a node of that
    // name that is not an element still counts as no root.
    const TiXmlNode* node = document.FirstChild(kRootName);
    const TiXmlElement* root = node ? node->ToElement() : nullptr;
    if (!root)
        return ManifestError::NoRoot;
    manifest->name = Attribute(*root, "Name");
    manifest->default_folder = Attribute(*root, "DefaultFolder");
    manifest->menu = Attribute(*root, "Menu");
    manifest->version = Attribute(*root, "Version");
    ManifestError error = CheckRoot(*manifest);
    if (error == ManifestError::None)
        error = ReadFiles(*root, manifest);
    // CheckRoot or ReadFiles may have filled part of the manifest, so it is emptied again.
    if (error != ManifestError::None)
        *manifest = Manifest();
    return error;
}

win::LONG ManifestReader::ParseLong(std::string_view text)
{
    std::size_t i = 0;
    // Skips blanks and the characters tab through carriage return, the white space atol skips.
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r')))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        negative = text[i++] == '-';
    long long value = 0;
    // kLimit is one past LONG's maximum, which is the magnitude of its minimum; clamping at each
    // step keeps value * 10 far inside long long's range.
    constexpr long long kLimit = static_cast<long long>(std::numeric_limits<win::LONG>::max()) + 1;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        value = std::min(value * 10 + (text[i] - '0'), kLimit);
    // Traced: 2147483648 clamps to kLimit and is cut to 2147483647; -2147483648 keeps kLimit and
    // negates to LONG's minimum, where -99999999999 also ends; 12abc stops at the letter and gives
    // 12; empty text gives 0.
    value = negative ? -value : std::min(value, kLimit - 1);
    return static_cast<win::LONG>(value);
}
