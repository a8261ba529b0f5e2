// The scene as the desktop tool sees it from another process: a PNG of the screen. The picture
// is also left in the build folder for a person to look at.

#include "SkinScene.h"
#include <tests/support/PictureFolder.h>

#include <platform/base/Tick.h>

#include <gtest/gtest.h>
#include <png.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

using namespace win;

namespace {

constexpr DWORD kToolLimitMs = 20000;

// Runs the tool to its end, answering this thread's messages meanwhile; its exit code.
int RunTool(std::vector<std::string> args)
{
    args.insert(args.begin(), DESKTOP_TOOL);
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawn(&pid, DESKTOP_TOOL, nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    int status = 0;
    DWORD start = GetTickCount();
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (GetTickCount() - start > kToolLimitMs) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return -1;
        }
        Pump();
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

struct Picture {
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    std::vector<png_byte> rgba;
    std::uint32_t At(int x, int y) const
    {
        size_t i = (static_cast<size_t>(y) * width + static_cast<size_t>(x)) * 4;
        return static_cast<std::uint32_t>(rgba[i] << 16 | rgba[i + 1] << 8 | rgba[i + 2]);
    }
};

bool ReadPng(const std::string& path, Picture* picture)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return false;
    image.format = PNG_FORMAT_RGBA;
    picture->rgba.resize(PNG_IMAGE_SIZE(image));
    picture->width = image.width;
    picture->height = image.height;
    return png_image_finish_read(&image, nullptr, picture->rgba.data(), 0, nullptr) != 0;
}

} // namespace

TEST(SkinScreenshot, TheDesktopToolShowsTheButtonsAndTheShapedWindow)
{
    SkinScene scene;
    scene.push.SetPushed(TRUE);
    scene.check.SetCheck(TRUE, TRUE);
    Pump();
    std::string path = testsupport::PictureFolder() + "/skin-scene.png";
    std::filesystem::remove(path);
    ASSERT_EQ(RunTool({"screenshot", path}), 0);
    Picture shot;
    ASSERT_TRUE(ReadPng(path, &shot));
    POINT plain = SkinScene::Centre(scene.plain);
    POINT push = SkinScene::Centre(scene.push);
    POINT check = SkinScene::Centre(scene.check);
    EXPECT_EQ(shot.At(plain.x, plain.y), 0x4070C0u);
    EXPECT_EQ(shot.At(push.x, push.y), 0x204080u); // pushed: the pressed part
    EXPECT_EQ(shot.At(check.x, check.y), 0x30A040u); // checked: the second picture
    // The shaped window: its rounded corner shows the desktop, its middle the plate.
    constexpr std::uint32_t kDesktop = 0x2E5A8Au;
    EXPECT_EQ(shot.At(kShapedOrigin.x, kShapedOrigin.y), kDesktop);
    EXPECT_NE(shot.At(kShapedOrigin.x + 100, kShapedOrigin.y + 60), kDesktop);
}
