// A dialog holding every control, painted and written as a PNG to the build folder for a person
// to look at; the test checks the picture has the dialog's face and its caption's colours.

#include "ControlGallery.h"
#include <tests/support/PictureFolder.h>

#include <platform/user/WindowSurface.h>
#include <tools/desktop/PngWriter.h>

#include <gtest/gtest.h>

using namespace win;

namespace {

void Pump()
{
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
}

INT_PTR GalleryProc(HWND dialog, UINT message, WPARAM, LPARAM)
{
    if (message == WM_INITDIALOG) {
        gallery::Fill(dialog);
        return TRUE;
    }
    return FALSE;
}

} // namespace

TEST(ControlScreenshot, AGalleryDialogIsDrawnAndWrittenAsAPicture)
{
    HWND dialog = CreateDialogIndirectParam(nullptr, &gallery::kDialog, nullptr, GalleryProc, 0);
    ASSERT_NE(dialog, nullptr);
    SetWindowPos(dialog, HWND_TOP, 40, 40, 0, 0, SWP_NOSIZE | SWP_SHOWWINDOW);
    Pump();
    desktop::Image image;
    ASSERT_TRUE(desktop::CaptureWindow(dialog, &image));
    std::string error;
    EXPECT_TRUE(WritePng(testsupport::PictureFolder() + "/control-gallery.png", image, &error)) << error;
    RECT client;
    GetClientRect(dialog, &client);
    ASSERT_GT(image.width, client.right);
    // The face below the last control, and the caption's active colour at its left end.
    EXPECT_EQ(image.pixels[static_cast<size_t>(image.height - 6) * image.width + 6] & 0xFFFFFF, 0xF0F0F0u);
    EXPECT_EQ(image.pixels[static_cast<size_t>(10) * image.width + 6] & 0xFFFFFF, 0x99B4D1u);
    DestroyWindow(dialog);
}
