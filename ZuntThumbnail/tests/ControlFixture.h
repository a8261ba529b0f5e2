#pragma once

// The control as a page's browser holds it: installed into a fresh prefix and registered by its
// own DllRegisterServer, created by ProgID on a page of the service, its events advised to a
// log, and, for a fixture that wants it, shown in a window of the page. Without a window the
// posted upload messages wait in the control's own queue, as they do for a host that gives none.

#include "PageScript.h"
#include "TestServers.h"

#include <ZuntThumbnail/IZuntThumbnailHost.h>

#include <platform/com/ConnectionPoint.h>
#include <platform/framework/OleControl.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace zunt::testing {

inline const char* const kInstalledDll = "C:\\Program Files\\Zunt\\ZuntThumbnail.dll";
inline const char* const kServicePage = "http://www.zunt.com/photo/upload.do";
inline constexpr win::RECT kControlRect = {10, 10, 290, 250};
// The page's background, as a colour and as a pixel of its window's surface.
inline constexpr win::COLORREF kPageColour = win::RGB(200, 0, 200);
inline constexpr std::uint32_t kPagePixel = 0xFFC800C8u;

enum class Siting { Windowless, InWindow };

class ControlFixture : public ::testing::Test {
protected:
    explicit ControlFixture(Siting siting) : siting_(siting) {}

    void SetUp() override;
    void TearDown() override;

    // Calls one of the library's registration entries as an installation does, from where it
    // was installed.
    win::HRESULT Entry(const char* name);
    // Lets the control go as the page does when it closes: the events unadvised, the window
    // deactivated, every reference released.
    void ReleaseControl();
    win::HWND ControlWindow();
    // The page thread's message loop, until the upload has reported its end.
    void PumpUntilCompleted();
    // Files the member drops on the control's window.
    void Drop(const std::vector<std::string>& paths);
    struct ShownBox {
        std::string text, caption;
        win::HWND owner = nullptr;
    };
    // A drop during which every message box that shows is read and answered with OK, from
    // another thread, as the member would; the boxes in the order they showed.
    std::vector<ShownBox> DropAnsweringBoxes(const std::vector<std::string>& paths);

    TempPrefix prefix_;
    win::HWND page_ = nullptr;
    win::ComPtr<win::IDispatch> control_;
    win::ComPtr<IZuntThumbnailHost> host_;
    win::ComPtr<fw::IInPlaceControl> site_;
    win::ComPtr<win::IConnectionPoint> point_;
    EventLog log_;
    win::DWORD cookie_ = 0;

private:
    void create();

    Siting siting_;
};

} // namespace zunt::testing
