#pragma once

// The browser's services for a control shown in a page of the web component: the pictures of the
// page's elements and the cache's file for an address, from the page the control's window sits
// in. The page is found again at each call, so a control whose page went answers nothing.

#include <ZuntThumbnail/IBrowserCache.h>
#include <ZuntThumbnail/IElementSnapshotSource.h>

#include <platform/base/Types.h>

namespace zunt {

class PageServices final : public IElementSnapshotSource, public IBrowserCache {
public:
    // The control's window, a child of the page's; null while it has none.
    void SetControlWindow(win::HWND control) { control_ = control; }

    bool Snapshot(win::IDispatch* element, ElementPicture& picture) override;
    bool FindEntry(const std::string& url, std::string& local_file) override;

private:
    win::HWND control_ = nullptr;
};

} // namespace zunt
