// A library that links the skin and embeds pictures of its own under the numbers the test
// program uses for others, as the band does beside the notifier.

#include <shared/skin/SkinImage.h>

#include <memory>

extern "C" __attribute__((visibility("default"))) win::UINT skin_module_picture_width(win::UINT id)
{
    std::unique_ptr<win::Gdiplus::Bitmap> picture(LoadPngResource(id));
    return picture ? picture->GetWidth() : 0;
}
