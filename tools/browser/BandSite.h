#pragma once

// The strip above the page that holds a frame's toolbar bands, and the site each band is given:
// IServiceProvider (the browser for SID_SWebBrowserApp), IOleWindow (the strip's window, the
// parent of the band's windows) and IInputObjectSite (a band that takes the focus says so, and
// the frame routes keys to it). Each band is laid out on a row of its own, as tall as it asks.

#include <platform/com/Unknown.h>
#include <platform/web/BrowserInterfaces.h>

#include <vector>

namespace browser {

class BrowserFrame;

class BandSite final : public win::IServiceProvider, public win::IOleWindow, public win::IInputObjectSite {
public:
    BandSite(BrowserFrame* frame, win::HWND strip) : frame_(frame), strip_(strip) {}

    win::HRESULT QueryInterface(win::REFIID iid, void** object) override;
    win::ULONG AddRef() override { return ++refs_; }
    win::ULONG Release() override;
    win::HRESULT QueryService(win::REFGUID service, win::REFIID iid, void** object) override;
    win::HRESULT GetWindow(win::HWND* hwnd) override;
    win::HRESULT ContextSensitiveHelp(win::BOOL) override { return win::E_NOTIMPL; }
    win::HRESULT OnFocusChangeIS(win::IUnknown* band, win::BOOL focus) override;

    // Creates, sites and shows the band (nothing when it is shown already); false when it
    // cannot be created or refuses the site.
    bool ShowBand(const win::CLSID& clsid);
    void HideBand(const win::CLSID& clsid);
    bool HasBand(const win::CLSID& clsid) const;
    // Lets every band go (CloseDW, then SetSite(null)) and forgets the frame.
    void CloseAll();
    // Places the bands' windows across width; returns the strip's height.
    int Layout(int width);
    // Hands a key message to the band that holds the focus; true when it took it.
    bool TranslateAccelerator(win::MSG* msg);

private:
    struct Band {
        win::CLSID clsid;
        win::ComPtr<win::IDeskBand> band;
        win::HWND window = nullptr;
        int height = 0;
        bool visible = true;
    };
    ~BandSite() = default;

    BrowserFrame* frame_;
    win::HWND strip_;
    std::vector<Band> bands_;
    win::ULONG refs_ = 1;
};

} // namespace browser
