// Image lists: pictures cut from strips, masks by bitmap, by key colour and by alpha, the drawing
// styles, bitmap resources, and handles that are not lists.

#include "CommonControlSupport.h"

#include <platform/base/Errors.h>
#include <platform/resources/Resource.h>
#include <platform/user/ImageList.h>

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace win;
using cctest::Canvas;

namespace {

// RGB values are COLORREFs. Canvas::At is compared against 0xRRGGBB numbers, so red reads as
// 0xFF0000 and blue as 0x0000FF.
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);
constexpr COLORREF kGreen = RGB(0, 128, 0);

// A strip of three 4 x 4 pictures: red, green, then blue with its left half in the key colour
// magenta.
HBITMAP Strip(Canvas& c)
{
    // r steps 4 pixels to the right for each colour: columns 0..3 red, 4..7 green and 8..11 blue.
    RECT r{0, 0, 4, 4};
    for (COLORREF colour : {kRed, kGreen, kBlue}) {
        HBRUSH b = CreateSolidBrush(colour);
        FillRect(c.dc(), &r, b);
        DeleteObject(b);
        OffsetRect(&r, 4, 0);
    }
    // Columns 8 and 9 are the left half of the third (blue) picture, painted magenta.
    RECT key{8, 0, 10, 4};
    HBRUSH b = CreateSolidBrush(RGB(255, 0, 255));
    FillRect(c.dc(), &key, b);
    DeleteObject(b);
    return c.Release();
}

// A BMP file of two 2 x 1 pictures, 24 bits, bottom-up: red, blue (the key), green, white.
std::vector<BYTE> SmallBmp()
{
    // A 14-byte file header, a 40-byte info header and 16 bytes of pixels. One row of 4 pixels at
    // 3 bytes each is 12 bytes, padded to the next multiple of 4.
    std::vector<BYTE> bytes(14 + 40 + 16, 0);
    bytes[0] = 'B';
    bytes[1] = 'M';
    // Width 4 and a positive height of 1 make one bottom-up row, which is cut into two pictures 2
    // wide.
    BITMAPINFOHEADER header{40, 4, 1, 1, 24, BI_RGB, 16, 0, 0, 0, 0};
    std::memcpy(bytes.data() + 14, &header, sizeof header);
    // Read three bytes at a time, the pixels are red, blue, green and white.
    const BYTE row[12] = {0, 0, 255, 255, 0, 0, 0, 128, 0, 255, 255, 255}; // blue, green, red bytes
    std::memcpy(bytes.data() + 54, row, sizeof row);
    return bytes;
}

} // namespace

TEST(ImageLists, StripsAreCutIntoPicturesAndMasksLeaveTheBackground)
{
    struct Case {
        const char* what;
        bool by_key;
        int x; // drawn pixel inside the third picture
        std::uint32_t expected;
    } cases[] = {
        {"key colour is transparent", true, 0, 0xFFFFFF},
        {"other pixels are drawn", true, 3, 0x0000FF},
        {"a mask bitmap takes its white part away", false, 3, 0xFFFFFF},
        {"and keeps its black part, key colour or not", false, 0, 0xFF00FF},
    };
    for (const Case& c : cases) {
        // Pictures are 4 x 4 and the list grows by one, so the 12-wide strip adds three pictures
        // starting at index 0.
        HIMAGELIST list = ImageList_Create(4, 4, ILC_COLOR24 | ILC_MASK, 0, 1);
        Canvas strip(12, 4, kWhite);
        HBITMAP bitmap = Strip(strip);
        int first;
        if (c.by_key) {
            first = ImageList_AddMasked(list, bitmap, RGB(255, 0, 255));
        } else {
            // The mask is black except columns 10 and 11. Black keeps a pixel and white removes
            // it, so the third picture keeps its magenta left half and loses its right half.
            Canvas mask(12, 4, RGB(0, 0, 0));
            RECT right{10, 0, 12, 4};
            FillRect(mask.dc(), &right, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
            first = ImageList_Add(list, bitmap, mask.Release());
        }
        EXPECT_EQ(first, 0) << c.what;
        EXPECT_EQ(ImageList_GetImageCount(list), 3) << c.what;
        Canvas target(8, 4, kWhite);
        // Picture 2 is drawn at x 2 on an 8-wide target, so its column c.x is read at 2 + c.x.
        EXPECT_TRUE(ImageList_Draw(list, 2, target.dc(), 2, 0, ILD_TRANSPARENT)) << c.what;
        EXPECT_EQ(target.At(2 + c.x, 1), c.expected) << c.what;
        // Column 0 lies left of where the picture was drawn and must still be the canvas white.
        EXPECT_EQ(target.At(0, 1), 0xFFFFFFu) << c.what; // nothing left of the picture
        ImageList_Destroy(list);
    }
}

TEST(ImageLists, StylesBlendMaskAndFillTheBackground)
{
    HIMAGELIST list = ImageList_Create(4, 4, ILC_COLOR24 | ILC_MASK, 0, 1);
    Canvas strip(12, 4, kWhite);
    ImageList_AddMasked(list, Strip(strip), RGB(255, 0, 255));
    struct Case {
        const char* what;
        UINT style;
        COLORREF background;
        int x;
        std::uint32_t expected;
    } cases[] = {
        {"mask: black where the picture is", ILD_MASK, CLR_NONE, 3, 0x000000},
        {"mask: white where it is not", ILD_MASK, CLR_NONE, 0, 0xFFFFFF},
        {"a background colour fills the masked part", ILD_NORMAL, RGB(0, 255, 0), 0, 0x00FF00},
        {"transparent ignores the background colour", ILD_TRANSPARENT, RGB(0, 255, 0), 0, 0xFFFFFF},
    };
    for (const Case& c : cases) {
        Canvas target(4, 4, kWhite);
        // The mask cases run with CLR_NONE. In the other two, green is a background that only
        // ILD_NORMAL paints into the key-coloured pixels at x 0.
        ImageList_SetBkColor(list, c.background);
        EXPECT_TRUE(ImageList_Draw(list, 2, target.dc(), 0, 0, c.style)) << c.what;
        EXPECT_EQ(target.At(c.x, 0), c.expected) << c.what;
    }
    // The selected look mixes the picture with the highlight colour.
    ImageList_SetBkColor(list, CLR_NONE);
    Canvas target(4, 4, kWhite);
    ImageList_Draw(list, 0, target.dc(), 0, 0, ILD_SELECTED);
    EXPECT_NE(target.At(1, 1), 0xFF0000u);
    EXPECT_NE(target.At(1, 1), GetSysColor(COLOR_HIGHLIGHT));
    ImageList_Destroy(list);
}

TEST(ImageLists, ThirtyTwoBitPicturesKeepTheirAlpha)
{
    // A 32-bit list made without ILC_MASK, so a pixel's transparency comes only from its alpha.
    HIMAGELIST list = ImageList_Create(2, 1, ILC_COLOR32, 0, 1);
    Canvas picture(2, 1, 0);
    picture.bits()[0] = 0xFF000000u | 0x0000FF; // opaque blue
    picture.bits()[1] = 0x80000000u | 0x0000FF; // half-transparent blue (straight alpha, as icons have)
    EXPECT_EQ(ImageList_Add(list, picture.Release(), nullptr), 0);
    Canvas target(2, 1, kWhite);
    ImageList_Draw(list, 0, target.dc(), 0, 0, ILD_NORMAL);
    EXPECT_EQ(target.At(0, 0), 0x0000FFu);
    std::uint32_t half = target.At(1, 0);
    // Alpha 0x80 over white keeps blue at 255. Red becomes 255 × (1 − 128/255), about 127, so 2
    // either way is allowed.
    EXPECT_NEAR(static_cast<int>(half >> 16), 127, 2);
    EXPECT_EQ(half & 0xFF, 0xFFu);
    ImageList_Destroy(list);
}

TEST(ImageLists, BadHandlesIndexesAndBitmapsFail)
{
    HIMAGELIST list = ImageList_Create(4, 4, ILC_COLOR24, 0, 1);
    Canvas narrow(3, 4, kRed);
    // A 3-wide bitmap cannot fill one 4-wide picture, so nothing is added and the call returns -1.
    EXPECT_EQ(ImageList_Add(list, narrow.Release(), nullptr), -1); // narrower than one picture
    EXPECT_EQ(ImageList_Add(list, nullptr, nullptr), -1);
    Canvas target(4, 4, kWhite);
    // The list is still empty, so index 0 does not exist.
    EXPECT_FALSE(ImageList_Draw(list, 0, target.dc(), 0, 0, ILD_NORMAL));
    Canvas two(8, 4, kRed);
    // An 8-wide strip adds two pictures, at indexes 0 and 1, which is why 2 and -1 are out of
    // range.
    EXPECT_EQ(ImageList_Add(list, two.Release(), nullptr), 0);
    EXPECT_FALSE(ImageList_Draw(list, 2, target.dc(), 0, 0, ILD_NORMAL));
    EXPECT_FALSE(ImageList_Draw(list, -1, target.dc(), 0, 0, ILD_NORMAL));
    // Removing index 1 leaves one picture, and removing 1 again fails. -1 removes all that remain,
    // so the count becomes 0.
    EXPECT_TRUE(ImageList_Remove(list, 1));
    EXPECT_FALSE(ImageList_Remove(list, 1));
    EXPECT_TRUE(ImageList_Remove(list, -1));
    EXPECT_EQ(ImageList_GetImageCount(list), 0);
    EXPECT_EQ(ImageList_Create(0, 4, ILC_COLOR24, 0, 1), nullptr);
    EXPECT_TRUE(ImageList_Destroy(list));
    SetLastError(0);
    // A second destroy fails with ERROR_INVALID_HANDLE. After that the dead handle counts 0
    // pictures and draws nothing.
    EXPECT_FALSE(ImageList_Destroy(list));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_EQ(ImageList_GetImageCount(list), 0);
    EXPECT_FALSE(ImageList_Draw(list, 0, target.dc(), 0, 0, ILD_NORMAL));
}

TEST(ImageLists, LoadFromABitmapResourceWithAKeyColour)
{
    // Static, so the bytes stay in place for as long as the registration below points at them.
    static const std::vector<BYTE> bmp = SmallBmp();
    static const std::vector<BYTE> broken(bmp.begin(), bmp.begin() + 40);
    // Resource 207 keeps only the first 40 bytes, which end inside the info header before any
    // pixel.
    static const ResourceEntry entries[] = {{RT_BITMAP, MAKEINTRESOURCE(206), bmp.data(), static_cast<DWORD>(bmp.size())},
                                            {RT_BITMAP, MAKEINTRESOURCE(207), broken.data(),
                                             static_cast<DWORD>(broken.size())}};
    // Registered only for the life of this test, under the address of entries. The same address
    // then gives the module that the loads below search.
    ResourceRegistration registration(&entries, entries, 2);
    HINSTANCE module = reinterpret_cast<HINSTANCE>(ModuleOfAddress(&entries));
    // Pictures 2 x 1 with blue as the key, so the 4-wide bitmap yields two of them.
    HIMAGELIST list = ImageList_LoadImage(module, MAKEINTRESOURCE(206), 2, 1, kBlue, IMAGE_BITMAP, LR_CREATEDIBSECTION);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(ImageList_GetImageCount(list), 2);
    int cx = 0, cy = 0;
    ImageList_GetIconSize(list, &cx, &cy);
    EXPECT_EQ(cx, 2);
    EXPECT_EQ(cy, 1);
    Canvas target(4, 1, kWhite);
    // Picture 0 lands in columns 0 and 1 and picture 1 in columns 2 and 3.
    ImageList_Draw(list, 0, target.dc(), 0, 0, ILD_TRANSPARENT);
    ImageList_Draw(list, 1, target.dc(), 2, 0, ILD_TRANSPARENT);
    EXPECT_EQ(target.At(0, 0), 0xFF0000u);
    EXPECT_EQ(target.At(1, 0), 0xFFFFFFu); // blue was the key
    EXPECT_EQ(target.At(2, 0), 0x008000u);
    ImageList_Destroy(list);
    // A cut-off bitmap and a name that was never registered (208) both give no list.
    EXPECT_EQ(ImageList_LoadImage(module, MAKEINTRESOURCE(207), 2, 1, kBlue, IMAGE_BITMAP, 0), nullptr);
    EXPECT_EQ(ImageList_LoadImage(module, MAKEINTRESOURCE(208), 2, 1, kBlue, IMAGE_BITMAP, 0), nullptr);
    (void)kGreen;
}
