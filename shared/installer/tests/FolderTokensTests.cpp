#include "InstallerTestFixture.h"

#include <shared/installer/CWebInstaller.h>
#include <shared/installer/FolderTokens.h>

#include <platform/kernel/SpecialFolder.h>

namespace installertest {
namespace {

std::string Folder(int csidl)
{
    char path[win::MAX_PATH];
    EXPECT_TRUE(win::SHGetSpecialFolderPath(nullptr, path, csidl, win::TRUE));
    return path;
}

using FolderTokensTest = InstallerTest;

TEST_F(FolderTokensTest, TokensBecomeTheirFoldersAndTheRestIsUpperCase)
{
    struct Case {
        const char* text;
        int csidl;
        const char* rest;
    } cases[] = {
        {"[program files]\\app", win::CSIDL_PROGRAM_FILES, "\\APP"},
        {"[START]\\x", win::CSIDL_STARTMENU, "\\X"},
        {"[WINDOWS]", win::CSIDL_WINDOWS, ""},
        {"[System]\\Drivers", win::CSIDL_SYSTEM, "\\DRIVERS"},
        {"[COMMON FILES]\\Orvane", win::CSIDL_PROGRAM_FILES_COMMON, "\\ORVANE"},
        {"[DESKTOP]\\", win::CSIDL_DESKTOPDIRECTORY, "\\"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ExpandFolderTokenText(c.text, ""), Folder(c.csidl) + c.rest) << c.text;
}

TEST_F(FolderTokensTest, ApplicationTokenNeedsAFolder)
{
    EXPECT_EQ(ExpandFolderTokenText("[APPLICATION]\\bin", "C:\\Zunt"), "C:\\Zunt\\BIN");
    EXPECT_EQ(ExpandFolderTokenText("[APPLICATION]\\bin", ""), std::nullopt);
}

} // namespace
} // namespace installertest
