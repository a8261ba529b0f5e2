#pragma once

// What the control's window and its hosts tell the control, beside script: the page it serves,
// where posted messages go, the member's own choice of files, and the browser's services.

#include <ZuntThumbnail/IBrowserCache.h>
#include <ZuntThumbnail/IElementSnapshotSource.h>
#include <ZuntThumbnail/IUploadPoster.h>

#include <platform/com/Unknown.h>

#include <string>
#include <vector>

namespace zunt {

class IZuntThumbnailHost : public win::IUnknown {
public:
    // The address of the page that hosts the control; script is served only for the service's
    // own sites.
    virtual void SetPageUrl(const std::string& url) = 0;
    // Where the worker posts WM_UPLOAD_PROGRESS and WM_UPLOAD_DONE (the control's window). Until
    // one is set, the control keeps them in its own queue, taken by PumpMessages.
    virtual void SetUploadPoster(IUploadPoster* poster) = 0;
    // Runs the handlers of the queued messages on the calling thread, waiting up to limit_ms
    // for the first; returns how many were handled.
    virtual int PumpMessages(int limit_ms) = 0;
    // The window's handler for a posted upload message: fires the matching event.
    virtual void HandleUploadMessage(win::UINT message, win::WPARAM wparam) = 0;
    // A drop on the control: fires OnImageDragged for each accepted picture; true when the
    // refusal message should be shown.
    virtual bool HandleDrop(const std::vector<std::string>& paths) = 0;
    // A file the member chose in a file dialog of ours: it may be uploaded.
    virtual void NoteChosenFile(const std::string& path) = 0;
    virtual void SetBrowser(IElementSnapshotSource* elements, IBrowserCache* cache) = 0;
    virtual bool IsModified() = 0;
    // Drops on the control's window that held a refused file, each told to the member in a
    // message box; 0 while the control has no window.
    virtual int RefusedDrops() = 0;

protected:
    ~IZuntThumbnailHost() = default;
};

} // namespace zunt
