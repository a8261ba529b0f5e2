#pragma once

// The editor as a page's browser holds it: installed into a fresh prefix and registered by its
// own DllRegisterServer, created by ProgID on a page of the service, shown in a window of the
// page, its events advised to a log. Questions and messages for the member are recorded.

#include <QvImgZunt/control/IQvImgZuntHost.h>

#include <platform/com/Com.h>
#include <platform/com/ConnectionPoint.h>
#include <platform/com/Dispatch.h>
#include <platform/com/Variant.h>
#include <platform/framework/OleControl.h>

#include <gtest/gtest.h>
#include <tests/support/ChildProcess.h>

#include <string>
#include <vector>

namespace editor_test {

inline const char* const kInstalledDll = "C:\\Program Files\\Zunt\\QvImgZunt.dll";
inline const char* const kServicePage = "http://www.zunt.com/photo/editor.do";
inline constexpr win::RECT kControlRect = {0, 0, 648, 522};

// The events of the control: (DISPID, arguments as text).
class EventLog final : public win::IDispatch {
public:
    win::HRESULT QueryInterface(win::REFIID iid, void** object) override;
    win::ULONG AddRef() override { return ++references; }
    win::ULONG Release() override { return --references; }
    win::HRESULT GetTypeInfoCount(win::UINT* count) override { return *count = 0, win::S_OK; }
    win::HRESULT GetTypeInfo(win::UINT, win::LCID, win::ITypeInfo**) override { return win::E_NOTIMPL; }
    win::HRESULT GetIDsOfNames(win::REFIID, win::LPOLESTR*, win::UINT, win::LCID, win::DISPID*) override
    {
        return win::DISP_E_UNKNOWNNAME;
    }
    win::HRESULT Invoke(win::DISPID id, win::REFIID, win::LCID, win::WORD, win::DISPPARAMS* params, win::VARIANT*,
                        win::EXCEPINFO*, win::UINT*) override;
    std::vector<std::pair<win::DISPID, std::vector<std::string>>> events;
    win::ULONG references = 1;
};

struct RecordedPrompts : CImagePool::Prompts {
    int Message(win::HWND, const char* text, win::UINT) override;
    std::vector<std::string> messages;
};

// The service stand-in, serving the files of a folder below /zdownload/.
class Service {
public:
    explicit Service(const std::string& folder);
    ~Service();
    bool Started() const { return port_ > 0; }
    std::string Url(const std::string& name) const;

private:
    testsupport::ChildProcess child_;
    int port_ = 0;
};

class EditorFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A control created by ProgID and shown in the page window.
    struct Control {
        win::ComPtr<win::IDispatch> dispatch;
        win::ComPtr<IQvImgZuntHost> host;
        win::ComPtr<fw::IInPlaceControl> site;
        win::ComPtr<win::IConnectionPoint> point;
        win::DWORD cookie = 0;
        EventLog log;
        RecordedPrompts prompts;
        win::HWND Window() const;
    };
    void CreateControl(Control& c, const char* page = kServicePage, bool show = true);
    void ReleaseControl(Control& c);
    // A photo-like JPEG written into the prefix; its Windows path.
    std::string WritePicture(const std::string& name, int width, int height, int hue);
    std::string LinuxPath(const std::string& name) const;
    void Pump();

    std::string dir_;
    win::HWND page_ = nullptr;
    Control control_;
};

win::HRESULT Put(win::IDispatch* d, std::u16string_view name, const win::Variant& value);
win::HRESULT Call(win::IDispatch* d, std::u16string_view name, std::vector<win::Variant> args, win::Variant* result);
win::HRESULT Get(win::IDispatch* d, std::u16string_view name, win::Variant* result);
std::string Text(const win::Variant& v);

} // namespace editor_test
