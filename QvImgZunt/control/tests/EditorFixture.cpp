/*
 * Test support for the editor control: one private desktop folder for the whole run, and per test
 * a fresh prefix holding the library at its install path, registered through its own
 * DllRegisterServer, with a white page window. CreateControl makes the control by ProgID, gives it
 * the page address and recorded prompts through IQvImgZuntHost, and advises its events to an
 * EventLog. Service runs the service binary on ephemeral ports and reads its web port from the
 * first output line. TearDown releases the control before the page window, COM and the prefix go.
 */
#include "EditorFixture.h"


#include <QvImgZunt/control/QvImgZuntIds.h>
#include <QvImgZunt/imaging/ImageSurface.h>

#include <platform/base/Text.h>
#include <platform/gdi/Gdi.h>
#include <platform/kernel/Module.h>
#include <platform/registry/Registry.h>
#include <platform/user/User.h>
#include <tests/support/FreshSession.h>

#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <filesystem>

namespace editor_test {
namespace {
using namespace win;

const char* const kPageClass = "EditorHostPage";

// The whole test program runs in a desktop session of its own, never the user's.
class DesktopSession : public ::testing::Environment {
public:
    void SetUp() override
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "qvimg-desktop-XXXXXX").string();
        // mkdtemp fills in the six X's in place; on failure root_ is empty.
        root_ = mkdtemp(pattern.data()) ? pattern : std::string();
        chmod(root_.c_str(), 0700);
        setenv("ZUNT_DESKTOP", root_.c_str(), 1);
    }
    void TearDown() override
    {
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }

private:
    std::string root_;
};
[[maybe_unused]] auto* const g_desktop = ::testing::AddGlobalTestEnvironment(new DesktopSession);

HRESULT Entry(const char* name)
{
    // The library is loaded from its installed copy inside the prefix; E_FAIL when it or the named
    // entry point is missing.
    HMODULE module = LoadLibrary(kInstalledDll);
    auto entry = module ? reinterpret_cast<DllRegisterServerProc>(GetProcAddress(module, name)) : nullptr;
    const HRESULT hr = entry ? entry() : E_FAIL;
    if (module)
        FreeLibrary(module);
    return hr;
}

// A landscape: sky above hills, the sun, in the picture's own hue.
DWORD ScenePixel(int x, int y, int w, int h, int hue)
{
    // Coordinates as fractions of the size; the sun's vertical distance is scaled by h / w so it
    // is round in pixels. Below the wavy hill line near 0.62 the ground darkens downwards; above
    // it lies sky, lighter lower down.
    const double fx = static_cast<double>(x) / w, fy = static_cast<double>(y) / h;
    const double hill = 0.62 + 0.08 * std::sin(fx * 6.0 + hue) + 0.05 * std::sin(fx * 13.0);
    const double sun = std::hypot(fx - 0.72, (fy - 0.28) * h / w);
    int r, g, b;
    if (fy > hill) {
        const double shade = 1.0 - (fy - hill) * 0.9;
        r = static_cast<int>((60 + hue * 9 % 50) * shade), g = static_cast<int>(140 * shade), b = static_cast<int>(70 * shade);
    } else if (sun < 0.09) {
        r = 252, g = 206, b = 90;
    } else {
        r = static_cast<int>(120 + 90 * fy + hue * 7 % 40), g = static_cast<int>(170 + 60 * fy), b = 235;
    }
    // Opaque, with each channel clamped to 255 since the hue terms can push the sky's red and
    // green past it.
    return 0xFF000000u | static_cast<DWORD>(std::min(r, 255)) << 16 | static_cast<DWORD>(std::min(g, 255)) << 8 |
           static_cast<DWORD>(std::min(b, 255));
}

} // namespace

HRESULT EventLog::QueryInterface(REFIID iid, void** object)
{
    // Only IUnknown, IDispatch and the control's event interface are answered; for any other the
    // out pointer is nulled.
    if (iid != IID_IUnknown && iid != IID_IDispatch && iid != DIID__ICPQvImgZuntCtlEvents)
        return *object = nullptr, E_NOINTERFACE;
    *object = static_cast<IDispatch*>(this);
    AddRef();
    return S_OK;
}

HRESULT EventLog::Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*, EXCEPINFO*, UINT*)
{
    std::vector<std::string> args;
    // DISPPARAMS holds arguments last first, so walking from the end records them in call order.
    for (UINT i = params->cArgs; i-- > 0;) {
        std::string text;
        Variant(params->rgvarg[i]).ToUtf8(text);
        args.push_back(text);
    }
    events.emplace_back(id, args);
    return S_OK;
}

int RecordedPrompts::Message(HWND, const char* text, UINT)
{
    messages.push_back(text);
    return 6; // yes
}

Service::Service(const std::string& folder)
    : child_({ZUNT_SERVICE_BIN, "--web-address", "127.0.0.1", "--web-port", "0", "--control-port", "0", "--noti-ports", "0",
              "--update-folder", folder})
{
    // The service's first line names its ports; the number after "web": is taken. Without it port_
    // stays 0 and Started() is false.
    const std::string ready = child_.FirstLine();
    const std::size_t at = ready.find("\"web\":");
    if (at != std::string::npos)
        port_ = std::atoi(ready.c_str() + at + 6);
}

// Asked to end first, so that it ends as it would; killed when it does not.
Service::~Service()
{
    // Waits at most five seconds after SIGTERM.
    if (child_.pid() > 0 && kill(child_.pid(), SIGTERM) == 0)
        child_.WaitPumping(std::chrono::seconds(5));
}

std::string Service::Url(const std::string& name) const
{
    return "http://127.0.0.1:" + std::to_string(port_) + "/zdownload/" + name;
}

void EditorFixture::SetUp()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "qvimg-host-XXXXXX").string();
    dir_ = mkdtemp(pattern.data()) ? pattern : std::string();
    ASSERT_FALSE(dir_.empty());
    // The same layout as kInstalledDll, so C:\Program Files\Zunt resolves to the copy made below.
    std::filesystem::create_directories(dir_ + "/drive_c/Program Files/Zunt");
    setenv("ZUNT_PREFIX", dir_.c_str(), 1);
    // Closed so the registry is opened again under the new prefix.
    RegCloseDatabaseForTests();
    std::filesystem::copy_file(QVIMGZUNT_DLL, dir_ + "/drive_c/Program Files/Zunt/QvImgZunt.dll");
    ASSERT_EQ(CoInitialize(nullptr), S_OK);
    ASSERT_EQ(Entry("DllRegisterServer"), S_OK);
    // Run once per process: the window class outlives each test's page.
    static bool registered = [] {
        WNDCLASS wc{};
        wc.lpfnWndProc = DefWindowProc;
        wc.hbrBackground = CreateSolidBrush(RGB(255, 255, 255));
        wc.lpszClassName = kPageClass;
        return RegisterClass(&wc) != 0;
    }();
    ASSERT_TRUE(registered);
    // The page starts at the control's own extent; tests may resize it.
    page_ = CreateWindowEx(0, kPageClass, "page", WS_POPUP | WS_VISIBLE, 0, 0, 648, 522, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(page_, nullptr);
}

void EditorFixture::TearDown()
{
    // Release order: the control before its page window, unloading of the library before COM ends,
    // then the registry and the prefix folder.
    ReleaseControl(control_);
    if (page_)
        DestroyWindow(page_);
    CoFreeUnusedLibraries();
    CoUninitialize();
    RegCloseDatabaseForTests();
    testsupport::ReturnToSessionPrefix();
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
}

void EditorFixture::CreateControl(Control& c, const char* page, bool show)
{
    CLSID clsid{};
    const std::u16string prog_id = ToUtf16Lossy(kEditorProgId);
    ASSERT_EQ(CLSIDFromProgID(prog_id.c_str(), &clsid), S_OK);
    ASSERT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch, c.dispatch.PutVoid()), S_OK);
    ASSERT_EQ(c.dispatch.As(IID_IQvImgZuntHost, c.host), S_OK);
    // The page address is set before activation, since the control serves only pages of its sites.
    c.host->SetPageUrl(page);
    c.host->SetPrompts(&c.prompts);
    ASSERT_EQ(c.dispatch.As(fw::IID_IInPlaceControl, c.site), S_OK);
    ComPtr<IConnectionPointContainer> container;
    ASSERT_EQ(c.dispatch.As(IID_IConnectionPointContainer, container), S_OK);
    ASSERT_EQ(container->FindConnectionPoint(DIID__ICPQvImgZuntCtlEvents, c.point.Put()), S_OK);
    ASSERT_EQ(c.point->Advise(&c.log, &c.cookie), S_OK);
    if (show) {
        ASSERT_EQ(c.site->InPlaceActivate(page_, &kControlRect), S_OK);
    }
}

void EditorFixture::ReleaseControl(Control& c)
{
    // Every pointer is reset, so this can run again on a Control already released.
    if (c.point)
        c.point->Unadvise(c.cookie);
    c.point.Reset();
    if (c.site)
        c.site->InPlaceDeactivate();
    c.site.Reset();
    c.host.Reset();
    c.dispatch.Reset();
}

HWND EditorFixture::Control::Window() const
{
    HWND hwnd = nullptr;
    site->GetWindow(&hwnd);
    return hwnd;
}

// C:\name on the control's side is dir_/drive_c/name here; WritePicture returns the first form.
std::string EditorFixture::LinuxPath(const std::string& name) const { return dir_ + "/drive_c/" + name; }

std::string EditorFixture::WritePicture(const std::string& name, int width, int height, int hue)
{
    ImageSurface s;
    s.Create(nullptr, width, height, 0);
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++)
            s.SetPixel(x, y, ScenePixel(x, y, width, height, hue));
    EXPECT_TRUE(s.SaveJpeg(LinuxPath(name).c_str(), 90));
    return "C:\\" + name;
}

void EditorFixture::Pump()
{
    MSG msg;
    // Dispatches only what is already queued and returns when the queue is empty.
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessage(&msg);
}

HRESULT Put(IDispatch* d, std::u16string_view name, const Variant& value)
{
    return DispatchByName(d, name, DISPATCH_PROPERTYPUT, &value, 1, nullptr);
}

HRESULT Call(IDispatch* d, std::u16string_view name, std::vector<Variant> args, Variant* result)
{
    return DispatchByName(d, name, DISPATCH_METHOD, args.data(), static_cast<UINT>(args.size()), result);
}

HRESULT Get(IDispatch* d, std::u16string_view name, Variant* result)
{
    return DispatchByName(d, name, DISPATCH_PROPERTYGET, nullptr, 0, result);
}

std::string Text(const Variant& v)
{
    std::string out;
    v.ToUtf8(out);
    return out;
}

} // namespace editor_test
