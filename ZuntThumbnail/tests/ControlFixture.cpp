/*
 * Hosts the control in a test process. A global environment gives the program a private desktop
 * directory. SetUp installs and registers the library, makes a page window when the control is
 * sited in one, then creates, activates and subscribes to the control, and TearDown undoes these
 * steps in reverse order. Helpers pump messages until the completion event arrives and drop files
 * on the control's window, optionally answering on a second thread the boxes the drop shows.
 */
#include "ControlFixture.h"

#include <ZuntThumbnail/CZuntThumbnailCtrl.h>
#include <ZuntThumbnail/ZuntThumbnailIds.h>

#include <platform/base/Text.h>

#include <platform/com/Com.h>
#include <platform/framework/OleDropTarget.h>
#include <platform/kernel/Module.h>
#include <platform/user/User.h>

#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <set>
#include <thread>

namespace zunt::testing {
namespace {
using namespace win;

const char* const kPageClass = "ControlHostPage";
// 600 rounds of at most 100 ms each bound the wait for completion to about a minute.
constexpr int kPumpRounds = 600;
constexpr DWORD kPumpWaitMs = 100;

// The whole test program runs in a desktop session of its own, never the user's.
class DesktopSession : public ::testing::Environment {
public:
    void SetUp() override
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "zunt-thumb-desktop-XXXXXX").string();
        // root_ stays empty when no directory could be made.
        root_ = mkdtemp(pattern.data()) ? pattern : std::string();
        // Only the owner may read, write or enter the session directory.
        chmod(root_.c_str(), 0700);
        // The directory is published through ZUNT_DESKTOP, overwriting any value already set;
        // TearDown removes it with all its contents.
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

} // namespace

void ControlFixture::SetUp()
{
    std::filesystem::create_directories(prefix_.Dir() + "/drive_c/Program Files/Zunt");
    // The built library is copied into the prefix's drive_c tree before it is loaded and
    // registered.
    std::filesystem::copy_file(ZUNT_THUMBNAIL_DLL, prefix_.Dir() + "/drive_c/Program Files/Zunt/ZuntThumbnail.dll");
    ASSERT_EQ(CoInitialize(nullptr), S_OK);
    ASSERT_EQ(Entry("DllRegisterServer"), S_OK);
    if (siting_ == Siting::InWindow) {
        // The window class is registered once per process, and later tests reuse it.
        static bool registered = [] {
            WNDCLASS wc{};
            wc.lpfnWndProc = DefWindowProc;
            wc.hbrBackground = CreateSolidBrush(kPageColour);
            wc.lpszClassName = kPageClass;
            return RegisterClass(&wc) != 0;
        }();
        ASSERT_TRUE(registered);
        page_ = CreateWindowEx(0, kPageClass, "page", WS_POPUP | WS_VISIBLE, 0, 0, 300, 260, nullptr, nullptr, nullptr,
                               nullptr);
        ASSERT_NE(page_, nullptr);
    }
    // ASSERT_NO_FATAL_FAILURE lets a failed assertion inside create end SetUp as well.
    ASSERT_NO_FATAL_FAILURE(create());
}

void ControlFixture::TearDown()
{
    // The control is released before its page window is destroyed, and unused libraries are freed
    // before COM is uninitialised.
    ReleaseControl();
    if (page_)
        DestroyWindow(page_);
    CoFreeUnusedLibraries();
    CoUninitialize();
}

HRESULT ControlFixture::Entry(const char* name)
{
    HMODULE module = LoadLibrary(kInstalledDll);
    auto entry = module ? reinterpret_cast<DllRegisterServerProc>(GetProcAddress(module, name)) : nullptr;
    // A library or entry point that cannot be found gives E_FAIL.
    HRESULT hr = entry ? entry() : E_FAIL;
    if (module)
        FreeLibrary(module);
    return hr;
}

void ControlFixture::create()
{
    CLSID clsid{};
    std::u16string prog_id = ToUtf16Lossy(kControlProgId);
    // Resolving the ProgID confirms that DllRegisterServer wrote it.
    ASSERT_EQ(CLSIDFromProgID(prog_id.c_str(), &clsid), S_OK);
    ASSERT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch, control_.PutVoid()), S_OK);
    ASSERT_EQ(control_.As(IID_IZuntThumbnailHost, host_), S_OK);
    // The page address is set before in-place activation.
    host_->SetPageUrl(kServicePage);
    ASSERT_EQ(control_.As(fw::IID_IInPlaceControl, site_), S_OK);
    if (siting_ == Siting::InWindow) {
        ASSERT_EQ(site_->InPlaceActivate(page_, &kControlRect), S_OK);
    }
    ComPtr<IConnectionPointContainer> container;
    ASSERT_EQ(control_.As(IID_IConnectionPointContainer, container), S_OK);
    ASSERT_EQ(container->FindConnectionPoint(DIID__DZuntThumbnailEvents, point_.Put()), S_OK);
    ASSERT_EQ(point_->Advise(&log_, &cookie_), S_OK);
}

void ControlFixture::ReleaseControl()
{
    // Each step is skipped when create stopped before reaching it; Unadvise comes first, so no
    // event reaches the log while the control is taken down.
    if (point_)
        point_->Unadvise(cookie_);
    point_.Reset();
    if (site_)
        site_->InPlaceDeactivate();
    site_.Reset();
    host_.Reset();
    control_.Reset();
}

HWND ControlFixture::ControlWindow()
{
    HWND hwnd = nullptr;
    site_->GetWindow(&hwnd);
    return hwnd;
}

void ControlFixture::PumpUntilCompleted()
{
    MSG msg;
    // The loop ends as soon as OnUploadCompleted is logged or the rounds run out.
    for (int round = 0; round < kPumpRounds && !log_.Has(DISPID_OnUploadCompleted); ++round) {
        if (siting_ == Siting::Windowless) {
            host_->PumpMessages(kPumpWaitMs);
            continue;
        }
        while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessage(&msg);
        // The wait returns early on any input for the thread, so a posted completion is handled
        // without waiting the full 100 ms.
        if (!log_.Has(DISPID_OnUploadCompleted))
            MsgWaitForMultipleObjects(0, nullptr, FALSE, kPumpWaitMs, QS_ALLINPUT);
    }
    ASSERT_TRUE(log_.Has(DISPID_OnUploadCompleted));
}

void ControlFixture::Drop(const std::vector<std::string>& paths)
{
    EXPECT_EQ(fw::DropFilesOnWindow(ControlWindow(), paths, {5, 5}), fw::DROPEFFECT_COPY);
}

std::vector<ControlFixture::ShownBox> ControlFixture::DropAnsweringBoxes(const std::vector<std::string>& paths)
{
    std::vector<ShownBox> shown;
    std::atomic<bool> dropped{false};
    std::thread answering([&] {
        std::set<HWND> answered;
        // Until Drop returns, the thread polls every 5 ms, records each visible box once by its
        // handle with its text, caption and owner, and answers it with IDOK.
        while (!dropped) {
            HWND box = FindWindow(WC_DIALOG, nullptr);
            if (box && IsWindowVisible(box) && answered.insert(box).second) {
                char text[256] = {}, caption[256] = {};
                GetWindowText(GetDlgItem(box, kMessageBoxTextId), text, sizeof text);
                GetWindowText(box, caption, sizeof caption);
                shown.push_back({text, caption, GetWindow(box, GW_OWNER)});
                PostMessage(box, WM_COMMAND, IDOK, 0);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    Drop(paths);
    dropped = true;
    // shown is read only after the join, so the two threads never use it at the same time.
    answering.join();
    return shown;
}

} // namespace zunt::testing
