#include <shared/channels/ScrapPictures.h>

#include <platform/base/Text.h>
#include <platform/kernel/File.h>
#include <platform/kernel/Path.h>
#include <tests/support/FreshSession.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

std::string Temp()
{
    char folder[win::MAX_PATH] = {};
    const win::DWORD length = win::GetTempPath(sizeof folder, folder);
    return std::string(folder, length);
}

std::string Slashed(std::string path)
{
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

std::string Make(const std::string& windows_path)
{
    const std::string linux_path = *win::ToLinuxPath(windows_path);
    fs::create_directories(fs::path(linux_path).parent_path());
    std::ofstream(linux_path) << "jpeg";
    return linux_path;
}

TEST(ScrapPictures, TheNamesOfTheBandsFilesAndNoOthers)
{
    struct Case {
        const char* name;
        bool ours;
    } cases[] = {
        {"img0123456789abcdef.jpg", true},  {"img0123456789ABCDEF.jpg", false}, {"img0123456789abcde.jpg", false},
        {"img0123456789abcdefa.jpg", false}, {"img0123456789abcdef.tmp", false}, {"ima0123456789abcdef.jpg", false},
        {"img0123456789abcdeg.jpg", false}, {"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(zunt::IsScrapPictureName(c.name), c.ours) << c.name;
}

// A stored post takes away the pictures its call named in the temporary folder, and only those:
// a name elsewhere, a name that is not a picture's, a link, and pictures of other clips stay.
TEST(ScrapPictures, OnlyTheTemporaryFolderPicturesACallNamesAreRemoved)
{
    testsupport::SessionRoot();
    const std::string temp = Temp();
    const std::string first = Make(temp + "img00000000000000a1.jpg");
    const std::string second = Make(temp + "img00000000000000a2.jpg");
    const std::string other_clip = Make(temp + "img00000000000000ff.jpg");
    const std::string elsewhere = Make("C:\\Elsewhere\\img00000000000000a3.jpg");
    const std::string not_ours = Make(temp + "photo.jpg");
    const std::string target = Make(temp + "keep.txt");
    const std::string link = *win::ToLinuxPath(temp + "img00000000000000a4.jpg");
    fs::create_symlink(target, link);

    const std::u16string call =
        u"AddStyledContent( '', '<img src=\"file:///" + win::ToUtf16Lossy(Slashed(temp)) + u"img00000000000000a1.jpg\">', "
        u"'http://a/', 't', '', 'text', 'file:///" + win::ToUtf16Lossy(Slashed(temp)) + u"img00000000000000a1.jpg|file:///" +
        win::ToUtf16Lossy(Slashed(temp)) + u"img00000000000000a2.jpg|file:///C:/Elsewhere/img00000000000000a3.jpg|file:///" +
        win::ToUtf16Lossy(Slashed(temp)) + u"photo.jpg|file:///" + win::ToUtf16Lossy(Slashed(temp)) + u"img00000000000000a4.jpg');";
    EXPECT_EQ(zunt::ScrapPicturePaths(call).size(), 3u);
    EXPECT_EQ(zunt::RemoveScrapPictures(call), 2);
    EXPECT_FALSE(fs::exists(first));
    EXPECT_FALSE(fs::exists(second));
    for (const std::string& kept : {other_clip, elsewhere, not_ours, target})
        EXPECT_TRUE(fs::exists(kept)) << kept;
    EXPECT_TRUE(fs::is_symlink(link));
    // A picture call names its file without the scheme; a second removal finds nothing left.
    const std::u16string photo = u"AddScrappedPhoto('" + win::ToUtf16Lossy(Slashed(temp)) + u"img00000000000000ff.jpg', 'http://a/', 't');";
    EXPECT_EQ(zunt::RemoveScrapPictures(photo), 1);
    EXPECT_EQ(zunt::RemoveScrapPictures(photo), 0);
}

} // namespace
