#include <shared/installer/ManifestReader.h>
#include <shared/installer/ManifestRules.h>

#include <gtest/gtest.h>

namespace {

constexpr char kFullManifest[] = R"(<?xml version="1.0"?>
<ZuntUpdateFiles Name="Snabber" DefaultFolder="[PROGRAM FILES]\Orvane" Menu="Zunt" Version="12">
  <File>
    <Name>ZuntNotiClient.exe</Name><Alias>Notifier</Alias><TargetFolder>[APPLICATION]</TargetFolder>
    <SourceURL>http://host/zdownload/ZuntNotiClient.exe</SourceURL><Type>5</Type><Size>1234</Size>
    <Version>1.0.0.7</Version><Default>TRUE</Default><ShortCut>1</ShortCut><Description>main</Description>
    <Uninstall>0</Uninstall><SHA256>ABCDEF0123456789abcdef0123456789ABCDEF0123456789abcdef0123456789</SHA256>
  </File>
  <Other><Name>second.dll</Name><TargetFolder>[SYSTEM]</TargetFolder><SourceURL>https://host/s</SourceURL>
    <Size><!-- not text -->9</Size><Default>yes</Default></Other>
</ZuntUpdateFiles>)";

TEST(ManifestReader, ReadsRootAttributesAndEveryField)
{
    Manifest manifest;
    ASSERT_EQ(ManifestReader::Read(kFullManifest, &manifest), ManifestError::None);
    EXPECT_EQ(manifest.name, "Snabber");
    EXPECT_EQ(manifest.default_folder, "[PROGRAM FILES]\\Orvane");
    EXPECT_EQ(manifest.menu, "Zunt");
    EXPECT_EQ(manifest.version, "12");
    ASSERT_EQ(manifest.files.size(), 2u);
    const ManifestFile& first = manifest.files[0];
    EXPECT_EQ(first.name, "ZuntNotiClient.exe");
    EXPECT_EQ(first.alias, "Notifier");
    EXPECT_EQ(first.target_folder, "[APPLICATION]");
    EXPECT_EQ(first.source_url, "http://host/zdownload/ZuntNotiClient.exe");
    EXPECT_EQ(first.type, 5);
    EXPECT_EQ(first.size, 1234);
    EXPECT_EQ(first.version, "1.0.0.7");
    EXPECT_TRUE(first.is_default);
    EXPECT_EQ(first.shortcut, 1);
    EXPECT_EQ(first.description, "main");
    EXPECT_EQ(first.uninstall, 0);
    EXPECT_EQ(first.sha256, "abcdef0123456789abcdef0123456789abcdef0123456789abcdef0123456789");
    // A sibling of another name is a file too; a field whose first child is no text stays empty.
    const ManifestFile& second = manifest.files[1];
    EXPECT_EQ(second.name, "second.dll");
    EXPECT_EQ(second.size, 0);
    EXPECT_FALSE(second.is_default);
    EXPECT_TRUE(second.sha256.empty());
}

TEST(ManifestReader, RootWithoutFilesIsAnEmptyManifest)
{
    Manifest manifest;
    ASSERT_EQ(ManifestReader::Read("<ZuntUpdateFiles Name=\"p\"><Other/></ZuntUpdateFiles>", &manifest),
              ManifestError::None);
    EXPECT_TRUE(manifest.files.empty());
}

TEST(ManifestReader, TextsComeFromCodePage949)
{
    // "준트" in code page 949.
    const std::string text = "<ZuntUpdateFiles Name=\"\xC1\xD8\xC6\xAE\"/>";
    Manifest manifest;
    ASSERT_EQ(ManifestReader::Read(text, &manifest), ManifestError::None);
    EXPECT_EQ(manifest.name, "준트");
}

TEST(ManifestReader, ParseLongReadsLikeAtol)
{
    struct Case {
        const char* text;
        win::LONG value;
    } cases[] = {{"42", 42},
                 {"  -7x", -7},
                 {"+3", 3},
                 {"abc", 0},
                 {"", 0},
                 {"99999999999", 2147483647},
                 {"-99999999999", -2147483647 - 1}};
    for (const Case& c : cases)
        EXPECT_EQ(ManifestReader::ParseLong(c.text), c.value) << c.text;
}

TEST(ManifestRules, FolderTexts)
{
    struct Case {
        const char* text;
        bool application_allowed;
        bool safe;
    } cases[] = {
        {"[PROGRAM FILES]\\Orvane\\Zunt", false, true},
        {"[program files]\\app\\", false, true},
        {"[START]", false, true},
        {"[APPLICATION]\\bin", true, true},
        {"[APPLICATION]\\bin", false, false},
        {"C:\\Zunt", false, false},
        {"\\Zunt", false, false},
        {"Zunt", false, false},
        {"[WINDOWS]\\..\\..\\etc", false, false},
        {"[WINDOWS]\\.", false, false},
        {"[WINDOWS]\\a...", false, false},
        {"[WINDOWS]\\a\\\\b", false, false},
        {"[WINDOWS]/../x", false, false},
        {"[WINDOWS]\\C:\\x", false, false},
        {"[WINDOWS]\\*", false, false},
        {"[PROGRAM FILES]\\x[WINDOWS]", false, false},
        {"[PROGRAM FILES]x", false, false},
        {"", false, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsSafeFolderText(c.text, c.application_allowed), c.safe) << c.text;
}

TEST(ManifestRules, FileNames)
{
    const char* safe[] = {"ZuntNotiClient.exe", "a b.dll", "..a", "준트.txt", "~zdl-0123.partial"};
    for (const char* name : safe)
        EXPECT_TRUE(IsSafePathComponent(name)) << name;
    const char* unsafe[] = {"",       ".",    "..", "...", "a\\b",  "a/b", "C:evil", "*.dll",
                            "a?.dll", "a\tb", "x.", "x ",  "\"q\"", "<a>", "a|b",
                            // the engine's own temporary name, which a later run removes
                            "~zdl-0123456789abcdef.partial"};
    for (const char* name : unsafe)
        EXPECT_FALSE(IsSafePathComponent(name)) << name;
    EXPECT_FALSE(IsSafePathComponent(std::string(256, 'a')));
}

TEST(ManifestRules, SourceUrlsAndDigests)
{
    EXPECT_TRUE(IsSafeSourceUrl("http://host/zdownload/a.dll"));
    EXPECT_TRUE(IsSafeSourceUrl("HTTPS://host:8443/a"));
    EXPECT_FALSE(IsSafeSourceUrl("file:///etc/passwd"));
    EXPECT_FALSE(IsSafeSourceUrl("ftp://host/a"));
    EXPECT_FALSE(IsSafeSourceUrl("http:///a"));
    EXPECT_FALSE(IsSafeSourceUrl("http://host/a b"));
    EXPECT_FALSE(IsSafeSourceUrl(""));
    // libcurl takes everything before "@" for user information, backslash included.
    EXPECT_FALSE(IsSafeSourceUrl("http://127.0.0.1:8\\@127.0.0.2:9/comp.dll"));
    EXPECT_FALSE(IsSafeSourceUrl("http://user@host/a"));
    EXPECT_TRUE(IsSha256Text(std::string(64, 'a')));
    EXPECT_FALSE(IsSha256Text(std::string(63, 'a')));
    EXPECT_FALSE(IsSha256Text(std::string(64, 'g')));
}

} // namespace
