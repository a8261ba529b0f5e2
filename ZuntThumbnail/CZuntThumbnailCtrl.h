#pragma once

// The thumbnail and upload control: the scripting interface _DZuntThumbnail (methods and the
// Action and Cookie properties), the events _DZuntThumbnailEvents through a connection point,
// the upload worker, and the control's window on the ActiveX control base (the face, the drop
// target, and the upload messages the worker posts to it, so that the events fire on the
// window's thread in the order posted). Before the control has a window, or for a host that
// gives it none, the posted messages wait in a queue of the control's own (PumpMessages).
//
// Script chooses local paths and addresses, so the control guards both: it answers script only
// on pages of the service's sites (SitePolicy), and uploads only files the member dropped on it
// or chose in one of our dialogs (and the thumbnails made of them). A Cookie holding CR or LF is
// refused.

#include <ZuntThumbnail/CThumbnailDropTarget.h>
#include <ZuntThumbnail/ControlFace.h>
#include <ZuntThumbnail/IZuntThumbnailHost.h>
#include <ZuntThumbnail/PageServices.h>
#include <ZuntThumbnail/SitePolicy.h>
#include <ZuntThumbnail/UploadWorker.h>
#include <ZuntThumbnail/ZuntThumbnailIds.h>

#include <platform/framework/ScriptedControl.h>

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <set>

namespace zunt {

// The version of the control's property map.
inline constexpr win::DWORD kPropertyMapVersion = 0x10000;

class CZuntThumbnailCtrl final : public fw::ScriptedControl<CZuntThumbnailCtrl, IZuntThumbnailHost>,
                                 private IUploadPoster {
public:
    explicit CZuntThumbnailCtrl(SitePolicy policy = SitePolicy::FromSettings(),
                                UploadWorker::TransportFactory transports = {},
                                UploadWorker::ThreadStarter starter = {});
    ~CZuntThumbnailCtrl();

    // The class, _DZuntThumbnail and its events, and the type library that describes them.
    static const fw::ScriptedControlIds& Ids();

    void SetPageUrl(const std::string& url) override;
    void SetUploadPoster(IUploadPoster* poster) override;
    int PumpMessages(int limit_ms) override;
    void HandleUploadMessage(win::UINT message, win::WPARAM wparam) override;
    bool HandleDrop(const std::vector<std::string>& paths) override;
    void NoteChosenFile(const std::string& path) override;
    void SetBrowser(IElementSnapshotSource* elements, IBrowserCache* cache) override;
    bool IsModified() override { return OleControl::IsModified(); }
    int RefusedDrops() override { return drop_target_ ? drop_target_->RefusedDrops() : 0; }

    static const win::DispatchTable<CZuntThumbnailCtrl>& Table();

protected:
    int OnCreate(win::CREATESTRUCT* cs) override;
    void OnDestroy() override;
    void OnDraw(win::HDC dc, const win::RECT& bounds, const win::RECT& invalid) override;
    void DoPropExchange(fw::PropExchange& px) override;
    void OnContainerPage(const std::string& url) override { SetPageUrl(url); }
    win::LRESULT WindowProc(win::UINT message, win::WPARAM wparam, win::LPARAM lparam) override;

private:
    bool ServesPage() const override { return policy_.AllowsPage(page_url_); }
    void* OwnInterface(win::REFIID iid) override;
    win::BOOL Post(win::UINT message, win::WPARAM wparam) override;

    win::HRESULT GetThumbnail(win::DispatchCall& call);
    win::HRESULT DeleteThumbnail(win::DispatchCall& call);
    win::HRESULT GetFileSize(win::DispatchCall& call);
    win::HRESULT AddUploadFile(win::DispatchCall& call);
    win::HRESULT InitFormVariable(win::DispatchCall& call);
    win::HRESULT AddFormVariable(win::DispatchCall& call);
    win::HRESULT PutCookie(win::DispatchCall& call);
    win::HRESULT Submit(win::DispatchCall& call);
    win::HRESULT OpenPictureDir(win::DispatchCall& call);
    win::HRESULT GetFlashSnapshot(win::DispatchCall& call);
    win::HRESULT AddCachedPathDomain(win::DispatchCall& call);
    win::HRESULT GetCachedPath(win::DispatchCall& call);
    win::HRESULT GetImageWH(win::DispatchCall& call);

    void fire_progress();
    void fire_completed(win::DWORD code);
    // The files the member offered are kept as the files themselves (device and inode), not as
    // texts: paths resolve without regard to case, so two spellings may name one file, and a
    // spelling that differs only in case may name another.
    using FileId = std::pair<std::uint64_t, std::uint64_t>;
    static std::optional<FileId> identity_of(const std::string& path);
    void offer(const std::string& path);
    bool offered_by_member(const std::string& path) const;

    SitePolicy policy_;
    std::string page_url_;
    std::string action_;
    std::string cookie_;
    std::vector<std::string> cached_domains_;
    std::vector<FormItem> files_;
    std::vector<FormItem> variables_;
    std::set<FileId> offered_;
    std::unique_ptr<CThumbnailDropTarget> drop_target_;
    ControlFace face_;
    // The page's own services unless a host gives others.
    PageServices page_services_;
    IElementSnapshotSource* elements_ = &page_services_;
    IBrowserCache* cache_ = &page_services_;

    std::mutex queue_lock_;
    std::condition_variable queued_;
    std::deque<std::pair<win::UINT, win::WPARAM>> queue_;
    std::atomic<IUploadPoster*> poster_{nullptr};
    // The control's window while it exists, read by the worker when it posts.
    std::atomic<win::HWND> window_{nullptr};
    // Last, so that a running upload is stopped before anything it posts to goes.
    UploadWorker worker_;
};

} // namespace zunt
