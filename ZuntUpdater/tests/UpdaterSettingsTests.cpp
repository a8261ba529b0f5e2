// The package version a good run writes, and the notifier's command line.

#include <ZuntUpdater/UpdaterSettings.h>

#include <gtest/gtest.h>

namespace {

TEST(UpdaterSettings, PackageVersionIsWrittenOnlyForAVersionThatReads)
{
    struct Case {
        const char* text;
        std::optional<win::DWORD> version;
    } cases[] = {
        {"7", 7u},       {"  12", 12u},    {"+3", 3u},         {"5.1.0", 5u},
        {"", std::nullopt}, // no Version attribute: the old value stays
        {"0", std::nullopt}, {"abc", std::nullopt}, // reads 0: the same
    };
    for (const Case& c : cases)
        EXPECT_EQ(PackageVersionToWrite(c.text), c.version) << '"' << c.text << '"';
}

TEST(UpdaterSettings, NotifierPathWithBlanksIsQuoted)
{
    EXPECT_EQ(NotifierCommandLine("C:\\Program Files\\Zunt", "ZuntNotiClient.exe"),
              "\"C:\\Program Files\\Zunt\\ZuntNotiClient.exe\"");
}

} // namespace
