/*
 * Builds the scene SkinScene.h describes: a parent popup holding the five buttons side by side,
 * and a second popup clipped to the alpha of its background picture, plus the message pumps the
 * tests wait with. The window procedures reach the live scene through g_scene, which the
 * constructor sets before any window exists and the destructor clears after pumping the last
 * messages, so only one scene may exist at a time. The arrow button's menus come from a menu
 * resource registered here, and the parent draws their owner-drawn items, recording the labels and
 * the posted commands for the tests.
 */
#include "SkinScene.h"

#include <platform/base/Tick.h>
#include <platform/kernel/Sync.h>
#include <platform/kernel/Thread.h>
#include <platform/resources/Resource.h>
#include <platform/user/Menu.h>
#include <shared/skin/CMyMenu.h>
#include <shared/skin/SkinImage.h>
#include <tests/support/Pump.h>

using namespace win;

namespace {

// Menu 129: three popups; the arrow buttons open the second (selector 0) or the third.
const MENUTEMPLATEITEM kArrowMenus[] = {
    {MF_POPUP, 0, "unused"},
    {MF_END, kCmdOtherMenu, "unused item"},
    {MF_POPUP, 0, "left"},
    {MF_STRING, kCmdMenuFirst, "first"},
    {MF_END, kCmdMenuSecond, "second"},
    {MF_POPUP | MF_END, 0, "right"},
    {MF_END, kCmdOtherMenu, "other"},
};
WIN_RESOURCE(arrow_menus, RT_MENU, MAKEINTRESOURCE(CPngArrowButton::kMenuResource), kArrowMenus);

SkinScene* g_scene = nullptr;

constexpr const char* kParentClass = "SkinSceneParent";
constexpr const char* kShapedClass = "SkinSceneShaped";

void RegisterSceneClasses()
{
    // Classes are registered once per process; later scenes reuse them, and the parent's procedure
    // forwards to whichever scene g_scene names.
    static bool done = false;
    if (done)
        return;
    done = true;
    WNDCLASS wc{};
    // A lambda without captures converts to a plain window procedure; it needs a scene to exist
    // whenever the parent gets a message.
    wc.lpfnWndProc = [](HWND h, UINT m, WPARAM w, LPARAM l) { return g_scene->ParentProc(h, m, w, l); };
    wc.hbrBackground = CreateSolidBrush(kParentColour);
    wc.lpszClassName = kParentClass;
    RegisterClass(&wc);
    WNDCLASS shaped{};
    shaped.lpfnWndProc = [](HWND h, UINT m, WPARAM w, LPARAM l) { return SkinScene::ShapedProc(h, m, w, l); };
    shaped.lpszClassName = kShapedClass;
    RegisterClass(&shaped);
}

// Draws an owner-drawn item with the label its menu kept; the label is the result.
std::string DrawMenuItem(const DRAWITEMSTRUCT* draw)
{
    // A selected item gets kMenuHotColour and any other kMenuItemColour; the brush is freed
    // straight after the fill.
    HBRUSH brush = CreateSolidBrush((draw->itemState & ODS_SELECTED) ? kMenuHotColour : kMenuItemColour);
    FillRect(draw->hDC, &draw->rcItem, brush);
    DeleteObject(brush);
    const std::string label = CMyMenu::ItemLabel(draw);
    RECT text = draw->rcItem;
    text.left += kMenuTextPadding;
    SetBkMode(draw->hDC, TRANSPARENT);
    SetTextColor(draw->hDC, RGB(0, 0, 0));
    DrawText(draw->hDC, label.c_str(), -1, &text, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    return label;
}

} // namespace

SkinScene::SkinScene()
{
    g_scene = this;
    RegisterSceneClasses();
    m_parent = CreateWindowEx(WS_EX_TOPMOST, kParentClass, "skin scene", WS_POPUP | WS_VISIBLE, kParentOrigin.x,
                              kParentOrigin.y, kParentWidth, kParentHeight, nullptr, nullptr, nullptr, nullptr);
    // Buttons start 20 pixels in with 20-pixel gaps, each width read back from the created window
    // before the next one is placed.
    int x = 20;
    for (CPngButton* button : Buttons()) {
        button->CreateButton(m_parent, POINT{x, kButtonTop});
        RECT r;
        GetWindowRect(*button, &r);
        x += (r.right - r.left) + 20;
    }
    number.SetNumber(7);
    Gdiplus::Bitmap* background = LoadPngResource(kPngShapedBackground);
    // A missing background gives a 0x0 window, and CreateRegionFromBitmap gives a null region for
    // it.
    int width = background ? static_cast<int>(background->GetWidth()) : 0;
    int height = background ? static_cast<int>(background->GetHeight()) : 0;
    m_shaped = CreateWindowEx(WS_EX_TOPMOST, kShapedClass, "shaped", WS_POPUP | WS_VISIBLE, kShapedOrigin.x,
                              kShapedOrigin.y, width, height, nullptr, nullptr, nullptr, nullptr);
    // After SetWindowRgn the system owns the region, so it is not deleted here; the bitmap stays
    // in GWLP_USERDATA for ShapedProc to paint and for the destructor to delete.
    SetWindowRgn(m_shaped, CreateRegionFromBitmap(background), TRUE);
    SetWindowLongPtr(m_shaped, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(background));
    SetForegroundWindow(m_parent);
    UpdateWindow(m_parent);
    UpdateWindow(m_shaped);
}

SkinScene::~SkinScene()
{
    for (CPngButton* button : Buttons())
        button->DestroyWindow();
    delete reinterpret_cast<Gdiplus::Bitmap*>(GetWindowLongPtr(m_shaped, GWLP_USERDATA));
    DestroyWindow(m_shaped);
    DestroyWindow(m_parent);
    // Messages that the destruction queued are handled while g_scene still points to this scene.
    Pump();
    g_scene = nullptr;
}

std::vector<CPngButton*> SkinScene::Buttons() { return {&plain, &arrow, &push, &check, &number}; }

POINT SkinScene::Centre(const CPngButton& button)
{
    RECT r;
    GetWindowRect(button.GetSafeHwnd(), &r);
    // The midpoint in screen coordinates, halves rounded down: a button spanning 20 to 111 gives x
    // 65.
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

LRESULT SkinScene::ParentProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    case WM_COMMAND:
        // The check state is read as the command arrives, so a test can tell whether the button
        // changed its flag before or after posting.
        commands.push_back(PostedCommand{wparam, lparam, check.GetCheck()});
        return 0;
    case WM_MEASUREITEM: {
        auto* measure = reinterpret_cast<MEASUREITEMSTRUCT*>(lparam);
        measure->itemWidth = kSceneItemWidth;
        measure->itemHeight = kSceneItemHeight;
        return TRUE;
    }
    case WM_DRAWITEM:
        menu_labels.push_back(DrawMenuItem(reinterpret_cast<const DRAWITEMSTRUCT*>(lparam)));
        return TRUE;
    default:
        return DefWindowProc(hwnd, message, wparam, lparam);
    }
}

LRESULT SkinScene::ShapedProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam)
{
    // Only WM_PAINT is handled; everything else, erasing included, goes to DefWindowProc.
    if (message != WM_PAINT)
        return DefWindowProc(hwnd, message, wparam, lparam);
    PAINTSTRUCT paint;
    HDC hdc = BeginPaint(hwnd, &paint);
    if (auto* background = reinterpret_cast<Gdiplus::Bitmap*>(GetWindowLongPtr(hwnd, GWLP_USERDATA))) {
        Gdiplus::Graphics graphics(hdc);
        // Drawn at the client origin; pixels outside the window region are clipped away.
        graphics.DrawImage(background, 0, 0);
    }
    EndPaint(hwnd, &paint);
    return 0;
}

void Pump()
{
    testsupport::DispatchWaiting();
}

bool Inject(const std::function<bool()>& steps)
{
    return testsupport::InjectPumping(steps);
}

bool PumpUntil(const std::function<bool()>& done)
{
    DWORD start = GetTickCount();
    // The unsigned tick difference stays right across the counter's wrap; each round waits at most
    // 20 ms for input and then pumps.
    while (!done() && GetTickCount() - start < kWaitLimitMs) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
        Pump();
    }
    // done is asked once more, so a condition met during the last pump still counts.
    return done();
}
