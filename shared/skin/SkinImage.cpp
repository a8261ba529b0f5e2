/*
 * Loads PNG pictures from the RCDATA resources of the module that holds this code. Cuts a window
 * region from a picture's alpha by collecting its opaque runs row by row and making one region
 * from all of them. Also alpha-blends bitmaps, searches window trees for the capture window's
 * class, and finds the notification area, with fallbacks when its windows are absent.
 */
#include <shared/skin/SkinImage.h>

#include <platform/gdi/Gdi.h>
#include <platform/resources/Resource.h>
#include <platform/shell/Shell.h>
#include <shared/channels/ZuntChannels.h>

#include <cstdint>
#include <cstring>
#include <vector>

using namespace win;

namespace {

// Its address names the module this copy of the library was linked into. It has internal
// linkage, so a library's lookup is never bound to the program's copy instead of its own.
const char kModuleAnchor = 0;

// The runs of row y whose alpha is above the threshold, as rectangles one pixel high.
void AddRow(std::vector<RECT>& runs, const std::uint32_t* row, int width, int y)
{
    // start is -1 while no run is open. For alphas 255, 255, 0, 255 in a row 4 wide, the runs
    // cover x from 0 to 2 and from 3 to 4.
    int start = -1;
    for (int x = 0; x < width; ++x) {
        // Alpha is the top byte of a 32bppARGB pixel, and an alpha equal to the threshold counts
        // as outside.
        bool inside = (row[x] >> 24) > kSkinShapeAlphaThreshold;
        if (inside && start < 0)
            start = x;
        if (!inside && start >= 0) {
            runs.push_back(RECT{start, y, x, y + 1});
            start = -1;
        }
    }
    if (start >= 0)
        runs.push_back(RECT{start, y, width, y + 1});
}

// One region from all the runs at once: a union per run would copy the growing region each
// time, which a finely cut picture makes quadratic.
HRGN RegionOfRuns(const std::vector<RECT>& runs)
{
    // The header comes first and the rectangles follow directly after it, as RGNDATA lays them
    // out.
    std::vector<BYTE> buffer(sizeof(RGNDATAHEADER) + runs.size() * sizeof(RECT));
    auto* data = reinterpret_cast<RGNDATA*>(buffer.data());
    data->rdh = {sizeof(RGNDATAHEADER), RDH_RECTANGLES, static_cast<DWORD>(runs.size()), 0, {}};
    // An empty list copies nothing and leaves a header that counts no rectangles.
    if (!runs.empty())
        std::memcpy(buffer.data() + sizeof(RGNDATAHEADER), runs.data(), runs.size() * sizeof(RECT));
    return ExtCreateRegion(nullptr, static_cast<DWORD>(buffer.size()), data);
}

bool HasClass(HWND hwnd, const char* name)
{
    char buffer[64];
    // n > 0 rules out a failed call, after which the buffer holds nothing to compare.
    int n = GetClassName(hwnd, buffer, sizeof buffer);
    return n > 0 && std::strcmp(buffer, name) == 0;
}

HWND FindChildOfClass(HWND parent, const char* name)
{
    for (HWND child = GetWindow(parent, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        if (HasClass(child, name))
            return child;
    return nullptr;
}

} // namespace

HMODULE SkinModule() { return ModuleOfAddress(&kModuleAnchor); }

Gdiplus::Bitmap* LoadPngResource(LPCSTR name)
{
    HMODULE module = SkinModule();
    HRSRC found = FindResource(module, name, RT_RCDATA);
    HGLOBAL loaded = found ? LoadResource(module, found) : nullptr;
    const void* bytes = loaded ? LockResource(loaded) : nullptr;
    if (!bytes)
        return nullptr;
    IStream* stream = SHCreateMemStream(static_cast<const BYTE*>(bytes), SizeofResource(module, found));
    if (!stream)
        return nullptr;
    auto* bitmap = new Gdiplus::Bitmap(stream);
    stream->Release();
    // A bitmap of zero width would size a button to nothing, so it is dropped as well.
    if (bitmap->GetLastStatus() != Gdiplus::Ok || bitmap->GetWidth() == 0) {
        delete bitmap;
        return nullptr;
    }
    return bitmap;
}

Gdiplus::Bitmap* LoadPngResource(UINT id) { return LoadPngResource(MAKEINTRESOURCE(static_cast<WORD>(id))); }

HRGN CreateRegionFromBitmap(Gdiplus::Bitmap* bitmap)
{
    if (!bitmap)
        return nullptr;
    int width = static_cast<int>(bitmap->GetWidth());
    int height = static_cast<int>(bitmap->GetHeight());
    Gdiplus::Rect all(0, 0, width, height);
    Gdiplus::BitmapData data{};
    // LockBits converts to 32bppARGB whatever the source format, so every row reads as uint32
    // pixels.
    if (width <= 0 || height <= 0 ||
        bitmap->LockBits(&all, Gdiplus::ImageLockModeRead, Gdiplus::PixelFormat32bppARGB, &data) != Gdiplus::Ok)
        return nullptr;
    std::vector<RECT> runs;
    auto* scan = static_cast<const BYTE*>(data.Scan0);
    // Rows are stepped by Stride, which may pad beyond width times four, and the offset is
    // computed in ptrdiff_t.
    for (int y = 0; y < height; ++y)
        AddRow(runs, reinterpret_cast<const std::uint32_t*>(scan + static_cast<std::ptrdiff_t>(y) * data.Stride),
               width, y);
    bitmap->UnlockBits(&data);
    return RegionOfRuns(runs);
}

void BlendBitmap(HDC hdc, HBITMAP bitmap, SIZE size, POINT at)
{
    if (!bitmap)
        return;
    HDC source = CreateCompatibleDC(hdc);
    HGDIOBJ old = SelectObject(source, bitmap);
    // A constant alpha of 255 leaves each pixel's own alpha unscaled.
    BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    AlphaBlend(hdc, at.x, at.y, size.cx, size.cy, source, 0, 0, size.cx, size.cy, blend);
    // The caller's bitmap is selected out before the DC is deleted.
    SelectObject(source, old);
    DeleteDC(source);
}

HWND FindCaptureWindow(HWND parent)
{
    // All direct children are checked before any grandchild is searched.
    if (HWND direct = FindChildOfClass(parent, zunt::kCaptureWindowClass))
        return direct;
    for (HWND child = GetWindow(parent, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        if (HWND below = FindCaptureWindow(child))
            return below;
    return nullptr;
}

BOOL GetTrayNotifyRect(RECT* rect)
{
    if (HWND taskbar = FindWindow(kTaskbarClass, nullptr)) {
        if (HWND notify = FindWindowEx(taskbar, nullptr, kTrayNotifyClass, nullptr))
            return GetWindowRect(notify, rect);
        GetWindowRect(taskbar, rect);
        // For a taskbar whose rectangle ends at 1920,1080, the square runs from 1900,1060 to
        // 1920,1080.
        rect->left = rect->right - kTaskbarCornerSide;
        rect->top = rect->bottom - kTaskbarCornerSide;
        return TRUE;
    }
    // Without a taskbar window, the desktop's own strip holds the notification area.
    *rect = shell::TrayNotifyRect();
    return TRUE;
}
