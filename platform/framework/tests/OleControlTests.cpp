// The ActiveX control base: its window in a container's window, drawing, the property map in a
// bag, the modified flag, drops of files on its window, and the property page base.

#include <platform/framework/OleControl.h>
#include <platform/framework/OleDropTarget.h>
#include <platform/framework/OlePropertyPage.h>

#include <platform/base/Tick.h>
#include <platform/user/WindowSurface.h>
#include <platform/user/DesktopSession.h>
#include <platform/user/Injection.h>

#include <gtest/gtest.h>
#include <tests/support/FreshSession.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <thread>

using namespace win;

namespace {

// Runs SessionRoot as the program starts, ahead of every test; only the call matters.
[[maybe_unused]] const std::string& g_root = testsupport::SessionRoot();

constexpr CLSID kSampleClsid = {0x1B2C3D4E, 0x5F60, 0x4718, {0x89, 0x9A, 0xAB, 0xBC, 0xCD, 0xDE, 0xEF, 0xF0}};
// Pixels as the captures read them: the container class's red background and the control's blue
// face. The face value in the property page test builds the same packing from a COLORREF.
constexpr std::uint32_t kContainerColour = 0xFFFF0000u;
constexpr std::uint32_t kFaceColour = 0xFF0000FFu;

// A control with a number and a text in its map that paints itself blue.
class SampleControl final : public fw::OleControl {
public:
    // A 40 x 30 extent, which GetExtent reports and the bag saves as _ExtentX and _ExtentY.
    SampleControl() : OleControl(kSampleClsid) { SetInitialSize(40, 30); }
    // Destroys any control window while the SampleControl part of the object still exists.
    ~SampleControl() override { InPlaceDeactivate(); }

    // Only IID_IUnknown is answered here, with the IInPlaceControl base; every other IID goes to
    // QueryBaseInterface.
    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        if (iid != IID_IUnknown)
            return QueryBaseInterface(iid, object);
        *object = static_cast<IInPlaceControl*>(this);
        AddRef();
        return S_OK;
    }
    // The count is only watched, never acted on: the object lives on the stack, and the page test
    // reads the count.
    ULONG AddRef() override { return ++references; }
    ULONG Release() override { return --references; }

    LONG count = 0;
    std::string label;
    bool fail_creation = false;
    int draws = 0;
    ULONG references = 1;

protected:
    void DoPropExchange(fw::PropExchange& px) override
    {
        // The exchange order sets the order of the bag's names: _Version, the base class's extent
        // properties, then Count and Label. The defaults 7 and "none" are what InitNew and missing
        // or unreadable values give.
        DWORD version = 0x20001;
        px.ExchangeVersion(version, 0x20001);
        OleControl::DoPropExchange(px);
        px.ExchangeProp(u"Count", count, 7);
        px.ExchangeProp(u"Label", label, "none");
    }
    void OnDraw(HDC dc, const RECT& bounds, const RECT&) override
    {
        ++draws;
        HBRUSH brush = CreateSolidBrush(RGB(0, 0, 255));
        FillRect(dc, &bounds, brush);
        DeleteObject(brush);
    }
    // -1 makes window creation fail, which InPlaceActivate reports as E_FAIL.
    int OnCreate(CREATESTRUCT*) override { return fail_creation ? -1 : 0; }
};

void PaintAll()
{
    MSG msg;
    // Returns once nothing is queued. Pending WM_PAINT messages come out of PeekMessage too, so
    // the page is drawn before it is captured.
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessage(&msg);
}

std::uint32_t At(const desktop::Image& image, int x, int y)
{
    // Rows of width pixels, top row first: (10, 20) is index 20 * width + 10.
    return image.pixels[static_cast<size_t>(y) * image.width + x];
}

class Container : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Registered once per process, though SetUp runs for each test of the fixture.
        static bool registered = [] {
            WNDCLASS wc{};
            wc.lpfnWndProc = DefWindowProc;
            wc.hbrBackground = CreateSolidBrush(RGB(255, 0, 0));
            wc.lpszClassName = "OleTestContainer";
            return RegisterClass(&wc) != 0;
        }();
        ASSERT_TRUE(registered);
        page = CreateWindowEx(0, "OleTestContainer", "", WS_POPUP | WS_VISIBLE, 50, 50, 120, 100, nullptr, nullptr,
                              nullptr, nullptr);
        ASSERT_NE(page, nullptr);
    }
    void TearDown() override { DestroyWindow(page); }

    HWND page = nullptr;
};

TEST_F(Container, TheControlDrawsItsRectangleOfThePageAndLeavesTheRest)
{
    SampleControl control;
    HWND none = nullptr;
    // Before activation there is no window to return.
    EXPECT_EQ(control.GetWindow(&none), E_FAIL);
    // Right and bottom are exclusive: (49, 49) is inside, while (50, 50) and (9, 20) belong to the
    // container.
    RECT position{10, 20, 50, 50};
    ASSERT_EQ(control.InPlaceActivate(page, &position), S_OK);
    HWND hwnd = nullptr;
    ASSERT_EQ(control.GetWindow(&hwnd), S_OK);
    EXPECT_EQ(GetParent(hwnd), page);
    PaintAll();
    desktop::Image image;
    ASSERT_TRUE(desktop::CaptureWindow(page, &image));
    EXPECT_EQ(At(image, 10, 20), kFaceColour);
    EXPECT_EQ(At(image, 49, 49), kFaceColour);
    EXPECT_EQ(At(image, 9, 20), kContainerColour);
    EXPECT_EQ(At(image, 50, 50), kContainerColour);

    // Moved by the container, and drawn again where it now is.
    RECT moved{60, 0, 100, 30};
    ASSERT_EQ(control.SetObjectRects(&moved), S_OK);
    PaintAll();
    desktop::CaptureWindow(page, &image);
    // (30, 30) was inside the old rectangle and shows the container again; (70, 10) is inside the
    // new one, and the 40 x 30 extent is kept.
    EXPECT_EQ(At(image, 30, 30), kContainerColour);
    EXPECT_EQ(At(image, 70, 10), kFaceColour);
    EXPECT_EQ(control.GetExtent().cx, 40);

    int draws = control.draws;
    // One invalidation gives exactly one more OnDraw once the queue is drained.
    control.InvalidateControl();
    PaintAll();
    EXPECT_EQ(control.draws, draws + 1);

    ASSERT_EQ(control.InPlaceDeactivate(), S_OK);
    EXPECT_FALSE(IsWindow(hwnd));
    // Once deactivated, the control refuses to be moved.
    EXPECT_EQ(control.SetObjectRects(&moved), E_UNEXPECTED);
    // It can be shown again after that.
    ASSERT_EQ(control.InPlaceActivate(page, &position), S_OK);
    EXPECT_EQ(control.GetWindow(&hwnd), S_OK);
}

TEST_F(Container, AFailedWindowCreationFailsActivation)
{
    SampleControl control;
    control.fail_creation = true;
    RECT position{0, 0, 10, 10};
    // fail_creation makes OnCreate answer -1, so activation fails and leaves no window; a null
    // parent is refused as E_INVALIDARG.
    EXPECT_EQ(control.InPlaceActivate(page, &position), E_FAIL);
    HWND hwnd = nullptr;
    EXPECT_EQ(control.GetWindow(&hwnd), E_FAIL);
    EXPECT_EQ(control.InPlaceActivate(nullptr, &position), E_INVALIDARG);
}

TEST(PropertyMap, SavedStateLoadsIntoAnotherControl)
{
    SampleControl saved;
    ASSERT_EQ(saved.InitNew(), S_OK);
    EXPECT_EQ(saved.count, 7);
    EXPECT_EQ(saved.label, "none");
    saved.count = 42;
    saved.label = "여름 사진";
    saved.SetModifiedFlag();
    EXPECT_EQ(saved.IsDirty(), S_OK);

    fw::PropertyBag bag;
    // The second argument asks to clear the dirty flag and the third to save every property; FALSE
    // keeps the flag set.
    ASSERT_EQ(saved.Save(&bag, FALSE, TRUE), S_OK);
    EXPECT_EQ(saved.IsDirty(), S_OK) << "a save that keeps the flag";
    ASSERT_EQ(saved.Save(&bag, TRUE, TRUE), S_OK);
    EXPECT_EQ(saved.IsDirty(), S_FALSE);
    EXPECT_EQ(bag.Names(), (std::vector<std::u16string>{u"_Version", u"_ExtentX", u"_ExtentY", u"Count", u"Label"}));
    Variant version;
    // Names are matched without regard to case: "_VERSION" finds "_Version".
    ASSERT_EQ(bag.Read(u"_VERSION", &version, nullptr), S_OK);
    EXPECT_EQ(version.lVal, 0x20001);

    SampleControl loaded;
    loaded.SetModifiedFlag();
    // Loading clears a flag that was set before it.
    ASSERT_EQ(loaded.Load(&bag, nullptr), S_OK);
    EXPECT_EQ(loaded.count, 42);
    EXPECT_EQ(loaded.label, "여름 사진");
    EXPECT_EQ(loaded.GetExtent().cy, 30);
    EXPECT_EQ(loaded.IsDirty(), S_FALSE);
    CLSID clsid{};
    ASSERT_EQ(loaded.GetClassID(&clsid), S_OK);
    EXPECT_EQ(clsid, kSampleClsid);
}

TEST(PropertyMap, MissingOrUnreadableValuesTakeTheirDefaults)
{
    fw::PropertyBag bag;
    // The names are written in other cases. "twelve" is no number, so count takes its default 7
    // instead of keeping 1, while _ExtentY, being absent, leaves the height at 30.
    Variant text(u"twelve"), label(u"kept"), width(LONG{64});
    ASSERT_EQ(bag.Write(u"count", &text), S_OK);
    ASSERT_EQ(bag.Write(u"LABEL", &label), S_OK);
    ASSERT_EQ(bag.Write(u"_extentx", &width), S_OK);
    Variant missing;
    // Reading a name the bag lacks gives E_INVALIDARG.
    EXPECT_EQ(bag.Read(u"Other", &missing, nullptr), E_INVALIDARG);

    SampleControl control;
    control.count = 1;
    ASSERT_EQ(control.Load(&bag, nullptr), S_OK);
    EXPECT_EQ(control.count, 7) << "a text that is no number";
    EXPECT_EQ(control.label, "kept");
    EXPECT_EQ(control.GetExtent().cx, 64);
    EXPECT_EQ(control.GetExtent().cy, 30);
    EXPECT_EQ(control.Load(nullptr, nullptr), E_POINTER);
}

// Takes pictures only, and tells what happened.
class PictureTarget final : public fw::OleDropTarget {
public:
    fw::DROPEFFECT OnDragOver(fw::Wnd*, const fw::DroppedFiles& files, POINT) override
    {
        // Any non-empty list is taken as a copy, whatever the file types.
        return files.empty() ? fw::DROPEFFECT_NONE : fw::DROPEFFECT_COPY;
    }
    BOOL OnDrop(fw::Wnd*, const fw::DroppedFiles& files, fw::DROPEFFECT, POINT point) override
    {
        dropped = files;
        at = point;
        return TRUE;
    }
    void OnDragLeave(fw::Wnd*) override { ++left; }

    fw::DroppedFiles dropped;
    POINT at{};
    int left = 0;
};

TEST_F(Container, FilesDroppedOnTheControlReachItsTarget)
{
    SampleControl control;
    RECT position{10, 10, 50, 40};
    ASSERT_EQ(control.InPlaceActivate(page, &position), S_OK);
    PictureTarget target, other;
    // No target is registered for the control window yet, so the drop is refused.
    EXPECT_EQ(fw::DropFilesOnWindow(control.m_hWnd, {"C:\\a.png"}, {1, 1}), fw::DROPEFFECT_NONE) << "no target yet";
    ASSERT_TRUE(target.Register(&control));
    EXPECT_FALSE(other.Register(&control)) << "one target per window";

    EXPECT_EQ(fw::DropFilesOnWindow(control.m_hWnd, {"C:\\a.png", "C:\\b.txt"}, {3, 4}), fw::DROPEFFECT_COPY);
    EXPECT_EQ(target.dropped, (fw::DroppedFiles{"C:\\a.png", "C:\\b.txt"}));
    EXPECT_EQ(target.at, (POINT{3, 4}));
    // An empty list is refused by OnDragOver, after which the target gets OnDragLeave once.
    EXPECT_EQ(fw::DropFilesOnWindow(control.m_hWnd, {}, {3, 4}), fw::DROPEFFECT_NONE);
    EXPECT_EQ(target.left, 1) << "a refused drag leaves";
    // The page itself has no target.
    EXPECT_EQ(fw::DropFilesOnWindow(page, {"C:\\a.png"}, {0, 0}), fw::DROPEFFECT_NONE);

    target.Revoke();
    EXPECT_EQ(fw::DropFilesOnWindow(control.m_hWnd, {"C:\\a.png"}, {1, 1}), fw::DROPEFFECT_NONE);
}

// Files the desktop lets go over the control (as the shell would, from another thread or process)
// reach its target at the client point under the pointer; the list they came in is gone after.
TEST_F(Container, FilesTheDesktopDropsReachTheTargetUnderThePoint)
{
    SampleControl control;
    RECT position{10, 10, 50, 40};
    ASSERT_EQ(control.InPlaceActivate(page, &position), S_OK);
    ShowWindow(page, SW_SHOW);
    PictureTarget target;
    ASSERT_TRUE(target.Register(&control));
    POINT at{3, 4};
    // DropFiles takes a screen point; the target is expected to see the client point {3, 4} again.
    ClientToScreen(control.m_hWnd, &at);
    std::atomic<bool> delivered{false};
    // Plays the shell on another thread while this thread dispatches its messages, for at most
    // 10000 ms.
    std::thread shell([&] { delivered = desktop::DropFiles(at, {"C:\\사진\\a.png", "C:\\b.jpg"}); });
    const DWORD start = GetTickCount();
    MSG msg;
    // GetTickCount differences are unsigned, so the limit holds across the tick counter's wrap.
    while (target.dropped.empty() && GetTickCount() - start < 10000) {
        while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessage(&msg);
        // With no handles, this only waits up to 10 ms or until input arrives.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
    shell.join();
    EXPECT_TRUE(delivered);
    EXPECT_EQ(target.dropped, (fw::DroppedFiles{"C:\\사진\\a.png", "C:\\b.jpg"}));
    EXPECT_EQ(target.at, (POINT{3, 4}));
    EXPECT_TRUE(std::filesystem::is_empty(desktop::SessionFolder() + "/drops"));
    target.Revoke();
}

// A page that tells which way its data went.
class SamplePage final : public fw::OlePropertyPage {
public:
    // Constructing adds one to live, and the last Release takes it off again.
    explicit SamplePage(std::atomic<long>* live) : OlePropertyPage(u"일반", {250, 62}, "Sample", live) {}
    std::vector<bool> exchanges;

protected:
    // Records each exchange's direction; the page test expects one with save false, then one with
    // save true by the time Apply has run.
    void DoDataExchange(bool save) override { exchanges.push_back(save); }
};

TEST_F(Container, APropertyPageShowsItsTextOnTheDialogFace)
{
    std::atomic<long> live{0};
    // Ended by Release rather than by scope; live follows its life.
    auto* page_object = new SamplePage(&live);
    EXPECT_EQ(live, 1);
    BSTR title = nullptr;
    SIZE size{};
    ASSERT_EQ(page_object->GetPageInfo(&title, &size), S_OK);
    EXPECT_EQ(std::u16string(title), u"일반");
    SysFreeString(title);
    // The size comes back in pixels, not in the dialog units it was given.
    EXPECT_EQ(size, (SIZE{375, 100})) << "250 x 62 dialog units";

    SampleControl control;
    IUnknown* objects[] = {static_cast<fw::IInPlaceControl*>(&control)};
    ASSERT_EQ(page_object->SetObjects(1, objects), S_OK);
    // SetObjects holds a reference to each object: 1 becomes 2, and SetObjects(0, nullptr) takes
    // it back to 1.
    EXPECT_EQ(control.references, 2u);

    RECT rect{0, 0, 120, 100};
    ASSERT_EQ(page_object->Activate(page, &rect), S_OK);
    // A second Activate while the page is shown is refused.
    EXPECT_EQ(page_object->Activate(page, &rect), E_UNEXPECTED);
    PaintAll();
    desktop::Image image;
    ASSERT_TRUE(desktop::CaptureWindow(page, &image));
    // GetSysColor gives 0x00BBGGRR; this moves red to bits 16 to 23 and blue to bits 0 to 7, with
    // alpha 0xFF, to match the captured pixels.
    const std::uint32_t face = 0xFF000000u | (GetSysColor(COLOR_BTNFACE) & 0xFF) << 16 |
                               (GetSysColor(COLOR_BTNFACE) & 0xFF00) | (GetSysColor(COLOR_BTNFACE) >> 16 & 0xFF);
    EXPECT_EQ(At(image, 2, 2), face);
    int text_pixels = 0;
    // Any pixel in the 50 x 20 area from (10, 10) that differs from the face counts as text.
    for (int y = 10; y < 30; ++y)
        for (int x = 10; x < 60; ++x)
            text_pixels += At(image, x, y) != face;
    EXPECT_GT(text_pixels, 0) << "the static text is drawn";

    page_object->SetModifiedFlag();
    EXPECT_EQ(page_object->IsPageDirty(), S_OK);
    ASSERT_EQ(page_object->Apply(), S_OK);
    EXPECT_EQ(page_object->IsPageDirty(), S_FALSE);
    EXPECT_EQ(page_object->exchanges, (std::vector<bool>{false, true}));

    ASSERT_EQ(page_object->Deactivate(), S_OK);
    ASSERT_EQ(page_object->SetObjects(0, nullptr), S_OK);
    EXPECT_EQ(control.references, 1u);
    page_object->Release();
    EXPECT_EQ(live, 0);
}

} // namespace
