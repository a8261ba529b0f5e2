#pragma once

// The image editor control: the scripting interface IQvImgZuntCtl (the mode, the stamp text, the
// size bound of the written files, the pictures by address), its event, persistence of every
// property, and the control's window with the image pool and the editing view. The pool and the
// view belong to this control alone: every document it makes is hosted by its own view.
//
// Script and param tags reach the control only from the service's own pages (EditorSitePolicy,
// the upload control's setting); other pages get E_ACCESSDENIED and a blank window. loadURLs
// takes only http and https addresses, and tells the page of each one it could not add.

#include <QvImgZunt/control/CEditorView.h>
#include <QvImgZunt/control/EditorSitePolicy.h>
#include <QvImgZunt/control/IQvImgZuntHost.h>
#include <QvImgZunt/output/COutputFiles.h>
#include <QvImgZunt/pool/CImagePool.h>

#include <platform/framework/OleDropTarget.h>
#include <platform/framework/ScriptedControl.h>
#include <platform/framework/ViewObject.h>

#include <atomic>
#include <memory>
#include <string>

inline constexpr win::DWORD kEditorPropertyMapVersion = 0x10000;
inline constexpr win::LONG kDefaultMaxUploadSize = 512000;
inline constexpr int kDefaultSizeBound = 1024;
inline constexpr int kFlashSizeBound = 580;
// The merged sheet's width, and the width of each picture on it when there are several.
inline constexpr int kMergedWidth = 580;
inline constexpr int kMergedPictureWidth = 300;
// The merge box of the palette.
inline constexpr int IDC_MERGE_VIEW = 141;
// The control's own default size: the strip above a 480 x 400 canvas.
inline constexpr win::SIZE kEditorExtent = {648, 522};

class CQvImgZuntCtl final : public fw::ScriptedControl<CQvImgZuntCtl, IQvImgZuntHost, fw::IViewObject>,
                            private CImagePool::CUserCallback {
public:
    explicit CQvImgZuntCtl(EditorSitePolicy policy = EditorSitePolicy::FromSettings());
    ~CQvImgZuntCtl();
    // The class, IQvImgZuntCtl and its events, and the type library that describes them.
    static const fw::ScriptedControlIds& Ids();
    static const win::DispatchTable<CQvImgZuntCtl>& Table();

    void SetPageUrl(const std::string& url) override;
    void SetPrompts(CImagePool::Prompts* prompts) override;
    CImagePool& Pool() override { return pool_; }
    CEditorView& View() override { return view_; }
    void SetMergedView(bool merged) override;

    int Mode() const { return mode_; }
    // Adds dropped files in order: each unreadable one is told, a full pool stops the rest.
    void AddDroppedFiles(const std::vector<std::string>& paths);

protected:
    int OnCreate(win::CREATESTRUCT* cs) override;
    void OnDestroy() override;
    void OnDraw(win::HDC dc, const win::RECT& bounds, const win::RECT& invalid) override;
    // The control's current view (pool, palette, canvas and what is typed in it) into a context
    // of the container's, scaled to the bounds; DV_E_DVASPECT for another aspect.
    win::HRESULT Draw(win::DWORD aspect, win::LONG index, void* aspect_info, void* target_device, win::HDC target_dc,
                      win::HDC draw_dc, const fw::RECTL* bounds, const fw::RECTL* window_bounds,
                      win::BOOL (*keep_going)(win::ULONG_PTR), win::ULONG_PTR keep_going_arg) override;
    void DoPropExchange(fw::PropExchange& px) override;
    void OnContainerPage(const std::string& url) override { SetPageUrl(url); }
    win::LRESULT WindowProc(win::UINT message, win::WPARAM wparam, win::LPARAM lparam) override;

private:
    void OnImageAdded(ImageEntry& entry) override;
    void OnImageRemoved(ImageEntry& entry) override;
    void OnImageSelected(ImageEntry* entry) override;
    void OnImageFreed(ImageEntry& entry) override;
    void OnImageCountChanged(int count) override;

    win::HRESULT PutMode(win::DispatchCall& call);
    win::HRESULT PutMaxUploadSize(win::DispatchCall& call);
    win::HRESULT GetMaxUploadSize(win::DispatchCall& call);
    win::HRESULT PutURL(win::DispatchCall& call);
    win::HRESULT Preview(win::DispatchCall& call);
    win::HRESULT CountImage(win::DispatchCall& call);
    win::HRESULT LoadURLs(win::DispatchCall& call);
    win::HRESULT SaveAllFiles(win::DispatchCall& call);

    // The site lock: on a page outside the service's sites the control does nothing at all,
    // neither for script nor for the page's param tags, so no page of another host can make it
    // fetch an address or show a picture.
    bool ServesPage() const override { return policy_.AllowsPage(page_url_); }
    void* OwnInterface(win::REFIID iid) override;
    void ForgetPageSettings();

    void SetModeText(const std::string& text);
    int ReportedCount() const;
    // Fetches one address into a temporary file of ours; its path, or "" when it failed.
    std::string Download(const std::string& url);
    void LoadAddresses(const std::string& urls, bool* added);
    void OnLButtonDown(win::UINT flags, win::POINT p);
    void OnLButtonUp(win::UINT flags, win::POINT p);
    void OnKeyDown(win::UINT key);
    void PaintCornerMarks(win::HDC dc) const;
    void ArrangeMergedLayout();
    // The pictures as the output files see them, in strip order.
    std::vector<OutputPicture> OutputPictures();

    class DropTarget;

    EditorSitePolicy policy_;
    std::string page_url_;
    int mode_ = MODE_NORMAL;
    std::string mode_text_;
    int size_bound_ = kDefaultSizeBound;
    win::LONG max_upload_size_ = kDefaultMaxUploadSize;
    std::string sign_;
    std::string tag_;
    std::string url_;
    std::string temp_folder_;
    // Whether the window was made on a page the control serves; without, it holds no parts.
    bool served_ = false;
    bool dragging_ = false;
    bool merged_ = false;
    CImagePool::Prompts default_prompts_;
    CImagePool::Prompts* prompts_ = &default_prompts_;
    // The canvas asks its questions where the control's messages go.
    struct CanvasPrompts : CCanvas::Prompts {
        CImagePool::Prompts** to = nullptr;
        int Ask(win::HWND owner, const char* text, win::UINT flags) override { return (*to)->Message(owner, text, flags); }
    } canvas_prompts_;
    // So do the palette's.
    struct PalettePrompts : CMenuPalette::Prompts {
        CImagePool::Prompts** to = nullptr;
        int Message(win::HWND owner, const char* text, const char*, win::UINT type) override
        {
            return (*to)->Message(owner, text, type);
        }
    } palette_prompts_;
    // The view before the pool: the pool's end frees the documents the view may show.
    CEditorView view_{&pool_};
    CImagePool pool_;
    std::unique_ptr<DropTarget> drop_target_;
};
