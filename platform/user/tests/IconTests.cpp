// Icons: a module's icon file read by LoadIcon (its sizes, and the files it must refuse), the
// icons a window keeps, and the small icon its caption shows before the title.

#include <platform/base/Errors.h>
#include <platform/resources/Resource.h>
#include <platform/user/Icon.h>
#include <platform/user/User.h>
#include <platform/user/WindowSurface.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace win;

namespace {

void Put16(std::string& out, unsigned v)
{
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>((v >> 8) & 0xFF);
}
void Put32(std::string& out, std::uint32_t v)
{
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

struct Entry {
    int side;
    std::uint32_t argb; // every pixel
    int bits = 32;
};

// An icon file as the resource script writes it: the directory, then each DIB image (colour
// rows bottom-up in BGRA, then the AND mask).
std::string IconFile(const std::vector<Entry>& entries)
{
    std::vector<std::string> images;
    for (const Entry& e : entries) {
        std::string dib;
        Put32(dib, 40);
        Put32(dib, static_cast<std::uint32_t>(e.side));
        Put32(dib, static_cast<std::uint32_t>(e.side * 2));
        Put16(dib, 1);
        Put16(dib, static_cast<unsigned>(e.bits));
        for (int i = 0; i < 6; ++i)
            Put32(dib, 0);
        for (int i = 0; i < e.side * e.side; ++i)
            Put32(dib, e.argb);
        dib += std::string(static_cast<std::size_t>(((e.side + 31) / 32) * 4 * e.side), '\0');
        images.push_back(dib);
    }
    std::string out;
    Put16(out, 0);
    Put16(out, 1);
    Put16(out, static_cast<unsigned>(entries.size()));
    std::uint32_t offset = static_cast<std::uint32_t>(6 + 16 * entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        out += static_cast<char>(entries[i].side);
        out += static_cast<char>(entries[i].side);
        Put16(out, 0);
        Put16(out, 1);
        Put16(out, static_cast<unsigned>(entries[i].bits));
        Put32(out, static_cast<std::uint32_t>(images[i].size()));
        Put32(out, offset);
        offset += static_cast<std::uint32_t>(images[i].size());
    }
    for (const std::string& image : images)
        out += image;
    return out;
}

constexpr std::uint32_t kBlue = 0xFF2F5D9A, kOrange = 0xFFFF7A1A;

// The files of this test's module, registered as GROUP_ICON resources 1 to 4 while the program
// starts, as WIN_RESOURCE tables are.
int g_anchor;
struct Files {
    std::vector<std::string> bytes;
    std::vector<ResourceEntry> entries;
    std::unique_ptr<ResourceRegistration> registration;
    Files()
    {
        bytes = {
            IconFile({{16, kOrange}, {32, kBlue}}),
            IconFile({{16, kBlue, 24}}),           // no 32-bit image
            IconFile({{16, kBlue}}).substr(0, 40), // its image cut off
            "not an icon file",
        };
        for (std::size_t i = 0; i < bytes.size(); ++i)
            entries.push_back({RT_GROUP_ICON, MAKEINTRESOURCE(static_cast<WORD>(i + 1)), bytes[i].data(),
                               static_cast<DWORD>(bytes[i].size())});
        registration = std::make_unique<ResourceRegistration>(&g_anchor, entries.data(), entries.size());
    }
};
const Files g_files;

HINSTANCE Module() { return reinterpret_cast<HINSTANCE>(ModuleOfAddress(&g_anchor)); }

} // namespace

TEST(Icons, LoadIconReadsTheModulesIconFileAndPicksTheNearestSize)
{
    HICON icon = LoadIcon(Module(), 1);
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(LoadIcon(Module(), 1), icon); // one shared icon per module and name
    struct Case {
        int asked, width;
        std::uint32_t pixel;
    } cases[] = {{16, 16, kOrange}, {32, 32, kBlue}, {0, 32, kBlue}, {20, 16, kOrange}, {48, 32, kBlue}};
    for (const Case& c : cases) {
        IconImage image;
        ASSERT_TRUE(GetIconImage(icon, c.asked, &image)) << c.asked;
        EXPECT_EQ(image.width, c.width) << c.asked;
        EXPECT_EQ(image.height, c.width) << c.asked;
        EXPECT_EQ(image.argb.at(0), c.pixel) << c.asked;
    }
    // A shared icon outlives a DestroyIcon, as Windows' shared icons do.
    EXPECT_TRUE(DestroyIcon(icon));
    EXPECT_TRUE(GetIconImage(icon, 0, nullptr));
}

TEST(Icons, LoadIconRefusesWhatIsNoUsableIconFile)
{
    struct Case {
        UINT_PTR name;
        DWORD error;
    } cases[] = {{2, ERROR_INVALID_DATA}, {3, ERROR_INVALID_DATA}, {4, ERROR_INVALID_DATA},
                 {99, ERROR_RESOURCE_NAME_NOT_FOUND}};
    for (const Case& c : cases) {
        SetLastError(0);
        EXPECT_EQ(LoadIcon(Module(), c.name), nullptr) << c.name;
        EXPECT_EQ(GetLastError(), c.error) << c.name;
    }
}

TEST(Icons, AWindowKeepsItsIconsAndItsCaptionShowsTheSmallOne)
{
    WNDCLASS wc{};
    wc.lpfnWndProc = DefWindowProc;
    wc.lpszClassName = "IconTestFrame";
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    RegisterClass(&wc);
    HWND hwnd = CreateWindowEx(0, "IconTestFrame", "Icon", WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE, 40, 40,
                               200, 80, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(hwnd, nullptr);
    HICON file = LoadIcon(Module(), 1);
    std::vector<std::uint32_t> green(16 * 16, 0xFF20A040);
    HICON made = CreateIconFromPixels(16, 16, green.data());

    EXPECT_EQ(SendMessage(hwnd, WM_GETICON, ICON_SMALL, 0), 0);
    EXPECT_EQ(SendMessage(hwnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(file)), 0);
    EXPECT_EQ(SendMessage(hwnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(made)), 0);
    EXPECT_EQ(SendMessage(hwnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(file)),
              reinterpret_cast<LRESULT>(made)); // the one it replaced
    EXPECT_EQ(SendMessage(hwnd, WM_GETICON, ICON_BIG, 0), reinterpret_cast<LRESULT>(file));
    EXPECT_EQ(SendMessage(hwnd, WM_GETICON, ICON_SMALL2, 0), reinterpret_cast<LRESULT>(file));

    // The small image of the file (orange) stands at the caption's left, the title after it.
    desktop::Image picture;
    ASSERT_TRUE(desktop::CaptureWindow(hwnd, &picture));
    RECT window{}, client{};
    GetWindowRect(hwnd, &window);
    GetClientRect(hwnd, &client);
    POINT origin{0, 0};
    ClientToScreen(hwnd, &origin);
    const int caption_middle = (origin.y - window.top) / 2;
    auto at = [&](int x, int y) { return picture.pixels.at(static_cast<std::size_t>(y) * picture.width + x) | 0xFF000000u; };
    EXPECT_EQ(at(origin.x - window.left + 8, caption_middle), kOrange);

    // With no icon the title starts at the caption's left again.
    SendMessage(hwnd, WM_SETICON, ICON_SMALL, 0);
    SendMessage(hwnd, WM_SETICON, ICON_BIG, 0);
    ASSERT_TRUE(desktop::CaptureWindow(hwnd, &picture));
    EXPECT_NE(at(origin.x - window.left + 8, caption_middle), kOrange);
    DestroyWindow(hwnd);
    EXPECT_TRUE(DestroyIcon(made));
    EXPECT_FALSE(DestroyIcon(made));
}
