#include <QvImgZunt/control/CQvImgZuntCtl.h>

#include <QvImgZunt/control/CCanvasComposite.h>
#include <QvImgZunt/control/QvImgZuntIds.h>
#include <QvImgZunt/document/CImageDocument.h>
#include <QvImgZunt/document/EditCommands.h>
#include <QvImgZunt/output/CPreview.h>

#include <QvImgZunt/codec/ImgLimits.h>

#include <platform/gdi/Gdi.h>
#include <platform/kernel/File.h>
#include <platform/kernel/Module.h>
#include <platform/kernel/Sync.h>
#include <platform/net/UrlMon.h>
#include <platform/user/Controls.h>
#include <platform/user/Tooltip.h>
#include <platform/user/Dialog.h>
#include <platform/user/NotifyHeader.h>
#include <platform/user/User.h>
#include <platform/user/WindowSurface.h>

#include <algorithm>
#include <cstdint>
#include <new>
#include <thread>

using namespace win;

namespace {

constexpr int kVirtualDelete = 0x2E;
// What one picture named by a page may cost: no more bytes than the decoders would read anyway,
// and no longer than a slow but working server needs for them. Past either it fails as a
// download; a server that sends without end, drips or keeps silent holds nothing longer.
constexpr ULONGLONG kMaxPictureDownloadBytes = 64u << 20;
static_assert(kMaxPictureDownloadBytes <= imgcodec::kMaxFileBytes);
constexpr DWORD kPictureDownloadDeadlineMs = 30000;
constexpr RECT kCanvasRect{148, 117, 628, 517};
constexpr RECT kSimpleCanvasRect{148, 3, 628, 403};

struct ModeName {
    const char* text;
    int mode;
};
// Compared exactly, letter case included, in this order.
constexpr ModeName kModes[] = {{"Flash", MODE_FLASH}, {"Direct", MODE_DIRECT}, {"Simple", MODE_SIMPLE}};

// The library this code is linked into: its resources hold the preview pages.
std::string ModuleFile() { return ModuleFileOf(reinterpret_cast<const void*>(&ModuleFile)); }

std::string TempFolder()
{
    char path[MAX_PATH] = {};
    const DWORD n = GetTempPath(sizeof path, path);
    std::string folder(path, n < sizeof path ? n : 0);
    if (!folder.empty() && folder.back() != '\\')
        folder += '\\';
    return folder;
}

} // namespace

// Files dropped from the shell go to the control, whatever the point.
class CQvImgZuntCtl::DropTarget : public fw::OleDropTarget {
public:
    explicit DropTarget(CQvImgZuntCtl& control) : control_(control) {}
    fw::DROPEFFECT OnDragEnter(fw::Wnd*, const fw::DroppedFiles& files, POINT) override
    {
        return files.empty() ? fw::DROPEFFECT_NONE : fw::DROPEFFECT_COPY;
    }
    fw::DROPEFFECT OnDragOver(fw::Wnd*, const fw::DroppedFiles& files, POINT) override
    {
        return files.empty() ? fw::DROPEFFECT_NONE : fw::DROPEFFECT_COPY;
    }
    BOOL OnDrop(fw::Wnd*, const fw::DroppedFiles& files, fw::DROPEFFECT, POINT) override
    {
        control_.AddDroppedFiles(files);
        return TRUE;
    }

private:
    CQvImgZuntCtl& control_;
};

CQvImgZuntCtl::CQvImgZuntCtl(EditorSitePolicy policy)
    : policy_(std::move(policy)), sign_(policy_.FirstSite()), temp_folder_(TempFolder())
{
    canvas_prompts_.to = &prompts_;
    palette_prompts_.to = &prompts_;
    view_.Canvas().SetPrompts(&canvas_prompts_);
    view_.Palette().SetPrompts(&palette_prompts_);
    // Output of runs that are gone; what other live controls handed out is younger and stays.
    RemoveLeftoverOutput(temp_folder_);
    SetInitialSize(kEditorExtent.cx, kEditorExtent.cy);
}

CQvImgZuntCtl::~CQvImgZuntCtl() { InPlaceDeactivate(); }

const fw::ScriptedControlIds& CQvImgZuntCtl::Ids()
{
    static constexpr fw::ScriptedControlIds ids{CLSID_QvImgZuntCtl, IID_IQvImgZuntCtl, DIID__ICPQvImgZuntCtlEvents,
                                                QvImgZuntLibTypeInfo};
    return ids;
}

void* CQvImgZuntCtl::OwnInterface(REFIID iid)
{
    if (iid == IID_IQvImgZuntHost)
        return static_cast<IQvImgZuntHost*>(this);
    if (iid == fw::IID_IViewObject)
        return static_cast<fw::IViewObject*>(this);
    return nullptr;
}

const DispatchTable<CQvImgZuntCtl>& CQvImgZuntCtl::Table()
{
    using C = CQvImgZuntCtl;
    static const DispatchTable<C> table{{
        {DISPID_Mode, DISPATCH_PROPERTYPUT, Method<&C::PutMode>},
        {DISPID_Mode, DISPATCH_PROPERTYGET, GetTextProperty<&C::mode_text_>},
        {DISPID_Sign, DISPATCH_PROPERTYPUT, PutTextProperty<&C::sign_>},
        {DISPID_Sign, DISPATCH_PROPERTYGET, GetTextProperty<&C::sign_>},
        {DISPID_MaxUploadSize, DISPATCH_PROPERTYPUT, Method<&C::PutMaxUploadSize>},
        {DISPID_MaxUploadSize, DISPATCH_PROPERTYGET, Method<&C::GetMaxUploadSize>},
        {DISPID_Tag, DISPATCH_PROPERTYPUT, PutTextProperty<&C::tag_>},
        {DISPID_Tag, DISPATCH_PROPERTYGET, GetTextProperty<&C::tag_>},
        {DISPID_URL, DISPATCH_PROPERTYPUT, Method<&C::PutURL>},
        {DISPID_URL, DISPATCH_PROPERTYGET, GetTextProperty<&C::url_>},
        {DISPID_preview, DISPATCH_METHOD, Method<&C::Preview>},
        {DISPID_countImage, DISPATCH_METHOD, Method<&C::CountImage>},
        {DISPID_loadURLs, DISPATCH_METHOD, Method<&C::LoadURLs>},
        {DISPID_saveAllFiles, DISPATCH_METHOD, Method<&C::SaveAllFiles>},
    }};
    return table;
}

void CQvImgZuntCtl::SetPrompts(CImagePool::Prompts* prompts)
{
    prompts_ = prompts ? prompts : &default_prompts_;
    pool_.SetPrompts(prompts_);
}

// The page's address comes after its param tags were loaded: what they set is dropped there.
// Once the window is made its parts stay as they were made; script is refused all the same.
void CQvImgZuntCtl::SetPageUrl(const std::string& url)
{
    page_url_ = url;
    if (!m_hWnd && !ServesPage())
        ForgetPageSettings();
}

void CQvImgZuntCtl::ForgetPageSettings()
{
    mode_ = MODE_NORMAL;
    mode_text_.clear();
    size_bound_ = kDefaultSizeBound;
    max_upload_size_ = kDefaultMaxUploadSize;
    sign_ = policy_.FirstSite();
    tag_.clear();
    url_.clear();
}

// Properties. The getters give what was set, so that a saved control comes back as it was.

void CQvImgZuntCtl::SetModeText(const std::string& text)
{
    const int old_mode = mode_;
    mode_ = MODE_NORMAL;
    for (const ModeName& m : kModes)
        if (text == m.text)
            mode_ = m.mode;
    mode_text_ = mode_ == MODE_NORMAL ? std::string() : text;
    size_bound_ = mode_ == MODE_FLASH ? kFlashSizeBound : kDefaultSizeBound;
    if (!m_hWnd || mode_ == old_mode)
        return;
    // The palette and the canvas stay as the window was made: a control made in Direct mode has
    // neither.
    const bool was_merged = merged_;
    if (view_.HasPalette())
        view_.Palette().SetMode(mode_);
    pool_.SetMode(mode_);
    if (was_merged) {
        merged_ = false;
        ArrangeMergedLayout();
    }
    InvalidateRect(m_hWnd, nullptr, TRUE);
}

HRESULT CQvImgZuntCtl::PutMode(DispatchCall& call)
{
    std::string text;
    if (HRESULT hr = call.GetPutUtf8(text); FAILED(hr))
        return hr;
    SetModeText(text);
    SetModifiedFlag();
    return S_OK;
}

HRESULT CQvImgZuntCtl::PutMaxUploadSize(DispatchCall& call)
{
    const VARIANT* value = call.PutValue();
    if (!value)
        return DISP_E_BADPARAMCOUNT;
    Variant number;
    if (FAILED(VariantChangeType(&number, value, 0, VT_I4)))
        return DISP_E_TYPEMISMATCH;
    const LONG bytes = number.lVal;
    // A bound no JPEG can meet would make every save fail.
    if (bytes <= 0)
        return E_INVALIDARG;
    max_upload_size_ = bytes;
    SetModifiedFlag();
    return S_OK;
}

HRESULT CQvImgZuntCtl::GetMaxUploadSize(DispatchCall& call)
{
    call.SetResult(max_upload_size_);
    return S_OK;
}

HRESULT CQvImgZuntCtl::PutURL(DispatchCall& call)
{
    std::string url;
    if (HRESULT hr = call.GetPutUtf8(url); FAILED(hr))
        return hr;
    if (!url.empty() && !IsWebAddress(url))
        return E_INVALIDARG;
    url_ = url;
    SetModifiedFlag();
    return S_OK;
}

std::vector<OutputPicture> CQvImgZuntCtl::OutputPictures()
{
    std::vector<OutputPicture> pictures;
    for (int i = 0; i < pool_.GetCount(); i++) {
        const ImageEntry& entry = pool_.Entry(i);
        pictures.push_back({entry.path, entry.effect, pool_.GetDuration(i)});
    }
    return pictures;
}

HRESULT CQvImgZuntCtl::Preview(DispatchCall&)
{
    CCanvasComposite composite(view_.Canvas(), pool_);
    COutputFiles files(composite, OutputPictures(), temp_folder_, static_cast<DWORD>(max_upload_size_));
    CPreview preview(files, *prompts_, m_hWnd, ModuleFile());
    preview.Show(mode_, merged_ ? IPictureComposite::kMerged : pool_.Current());
    return S_OK;
}

// A file that cannot be written fails the call, so the page never uploads a path to nothing.
HRESULT CQvImgZuntCtl::SaveAllFiles(DispatchCall& call)
{
    CCanvasComposite composite(view_.Canvas(), pool_);
    COutputFiles files(composite, OutputPictures(), temp_folder_, static_cast<DWORD>(max_upload_size_));
    std::string paths;
    const HRESULT hr = files.SaveAllFiles(mode_, merged_, paths);
    call.SetResultUtf8(paths);
    return hr;
}

int CQvImgZuntCtl::ReportedCount() const
{
    const int count = pool_.GetCount();
    return mode_ == MODE_FLASH || merged_ ? (count ? 1 : 0) : count;
}

HRESULT CQvImgZuntCtl::CountImage(DispatchCall& call)
{
    call.SetResult(static_cast<LONG>(ReportedCount()));
    return S_OK;
}

std::string CQvImgZuntCtl::Download(const std::string& url)
{
    if (!IsWebAddress(url))
        return {};
    char path[MAX_PATH] = {};
    if (!GetTempFileName(temp_folder_.c_str(), "ztt", 0, path))
        return {};
    // On a worker, the window's thread answering what is sent to it meanwhile (a page's address
    // must not hold the window for as long as its server takes). Redirects stay with the kind
    // of address the page named, so that a public address cannot lead to this machine or the
    // member's intranet.
    const DownloadBounds bounds{kMaxPictureDownloadBytes, kPictureDownloadDeadlineMs, true};
    HRESULT hr = E_FAIL;
    HANDLE done = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    if (!done)
        return {};
    std::thread worker([&] {
        hr = URLDownloadToFileBounded(url.c_str(), path, bounds);
        SetEvent(done);
    });
    WaitForSingleObjectDispatchingSends(done, INFINITE);
    worker.join();
    CloseHandle(done);
    if (FAILED(hr)) {
        DeleteFile(path);
        return {};
    }
    return path;
}

// Every address is tried; each one that is refused, cannot be fetched or does not decode is
// told to the page, and a full pool ends the call (told once, for the address it stopped at).
void CQvImgZuntCtl::LoadAddresses(const std::string& urls, bool* added)
{
    std::size_t pos = 0;
    while (pos < urls.size()) {
        const std::size_t end = urls.find(';', pos);
        const std::string url = urls.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
        pos = end == std::string::npos ? urls.size() : end + 1;
        const std::string file = Download(url);
        if (file.empty()) {
            events_.Fire(DISPID_ImageLoadFailed, {Variant::FromUtf8(url), Variant::FromUtf8(IsWebAddress(url) ? "download" : "address")});
            continue;
        }
        const int result = pool_.AddPicture(file);
        if (result == CImagePool::ADD_OK) {
            *added = true;
            continue;
        }
        DeleteFile(file.c_str());
        events_.Fire(DISPID_ImageLoadFailed,
                     {Variant::FromUtf8(url), Variant::FromUtf8(result == CImagePool::ADD_FULL ? "full" : "picture")});
        if (result == CImagePool::ADD_FULL)
            return;
    }
}

HRESULT CQvImgZuntCtl::LoadURLs(DispatchCall& call)
{
    std::string urls;
    if (HRESULT hr = call.GetUtf8(0, urls); FAILED(hr))
        return hr;
    bool added = false;
    LoadAddresses(urls, &added);
    call.SetResult(static_cast<LONG>(added ? 1 : 0));
    return S_OK;
}

void CQvImgZuntCtl::AddDroppedFiles(const std::vector<std::string>& paths)
{
    pool_.SetBatch(paths.size() > 1, 0);
    for (std::size_t i = 0; i < paths.size(); i++) {
        pool_.SetBatch(paths.size() > 1, static_cast<int>(i));
        const int result = pool_.AddPicture(paths[i]);
        if (result == CImagePool::ADD_UNREADABLE)
            prompts_->Message(m_hWnd, "이미지 파일을 열수없습니다", MB_OK | MB_ICONINFORMATION);
        if (result == CImagePool::ADD_FULL) {
            prompts_->Message(m_hWnd, "10장 이상의 이미지는 편집할수없습니다", MB_OK | MB_ICONINFORMATION);
            return;
        }
    }
}

// Pool callbacks: documents follow the pictures, hosted by this control's view.

void CQvImgZuntCtl::OnImageAdded(ImageEntry& entry)
{
    if (mode_ == MODE_DIRECT)
        return;
    // The canvas keeps the bound it was made with: a later mode change does not re-size what
    // the member adds.
    entry.document = view_.Canvas().LoadDocument(entry.path);
}

void CQvImgZuntCtl::OnImageRemoved(ImageEntry& entry)
{
    // Pictures of Direct mode have no document, and the canvas then may have no palette to tell.
    if (entry.document && view_.Document() == entry.document.get())
        view_.SetDocument(nullptr);
    entry.document.reset();
}

void CQvImgZuntCtl::OnImageSelected(ImageEntry* entry)
{
    if (mode_ != MODE_DIRECT)
        view_.SetDocument(entry ? entry->document.get() : nullptr);
}

void CQvImgZuntCtl::OnImageFreed(ImageEntry& entry) { OnImageRemoved(entry); }

void CQvImgZuntCtl::OnImageCountChanged(int) { events_.Fire(DISPID_ImageCountChanged, {Variant(static_cast<LONG>(ReportedCount()))}); }

// The window.

int CQvImgZuntCtl::OnCreate(CREATESTRUCT* cs)
{
    if (OleControl::OnCreate(cs) == -1)
        return -1;
    served_ = ServesPage();
    if (!served_) {
        ForgetPageSettings();
        return 0;
    }
    pool_.Create(m_hWnd, mode_, 0, 0, pool::kVisibleThumbs, pool::kMaxPictures, this);
    pool_.SetPrompts(prompts_);
    if (mode_ != MODE_DIRECT) {
        view_.Canvas().SetDefaultSize(size_bound_, kMergedWidth);
        view_.Attach(m_hWnd, mode_ == MODE_SIMPLE ? kSimpleCanvasRect : kCanvasRect, mode_, sign_, StampSettings::FromSettings(policy_.FirstSite()));
    }
    auto target = std::make_unique<DropTarget>(*this);
    if (target->Register(this))
        drop_target_ = std::move(target);
    if (mode_ == MODE_SIMPLE && !url_.empty()) {
        const std::string file = Download(url_);
        if (!file.empty() && pool_.AddPicture(file) != CImagePool::ADD_OK)
            DeleteFile(file.c_str());
    }
    return 0;
}

void CQvImgZuntCtl::OnDestroy()
{
    drop_target_.reset();
    view_.Attach(nullptr, view_.CanvasRect());
    OleControl::OnDestroy();
}

void CQvImgZuntCtl::PaintCornerMarks(HDC dc) const
{
    const RECT& c = view_.CanvasRect();
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(187, 187, 187));
    HGDIOBJ old = SelectObject(dc, pen);
    const int L = c.left, T = c.top, R = c.right, B = c.bottom;
    const POINT marks[4][3] = {{{L - 3, T - 1}, {L - 1, T - 1}, {L - 1, T - 4}},
                               {{L - 3, B}, {L - 1, B}, {L - 1, B + 3}},
                               {{R + 2, T - 1}, {R, T - 1}, {R, T - 4}},
                               {{R + 2, B}, {R, B}, {R, B + 3}}};
    for (const auto& m : marks) {
        MoveToEx(dc, m[0].x, m[0].y, nullptr);
        LineTo(dc, m[1].x, m[1].y);
        LineTo(dc, m[2].x, m[2].y);
    }
    SelectObject(dc, old);
    DeleteObject(pen);
}

void CQvImgZuntCtl::OnDraw(HDC dc, const RECT& bounds, const RECT&)
{
    HBRUSH back = CreateSolidBrush(RGB(255, 255, 255));
    FillRect(dc, &bounds, back);
    DeleteObject(back);
    if (!served_)
        return;
    pool_.OnPaint(dc);
    if (mode_ == MODE_DIRECT || !view_.HasPalette())
        return;
    view_.Palette().OnPaint(dc);
    PaintCornerMarks(dc);
}

HRESULT CQvImgZuntCtl::Draw(DWORD aspect, LONG, void*, void*, HDC, HDC dc, const fw::RECTL* bounds, const fw::RECTL*,
                            BOOL (*)(ULONG_PTR), ULONG_PTR)
{
    constexpr HRESULT DV_E_DVASPECT = static_cast<HRESULT>(0x8004006BL);
    if (aspect != fw::DVASPECT_CONTENT)
        return DV_E_DVASPECT;
    if (!dc || !bounds || bounds->right <= bounds->left || bounds->bottom <= bounds->top)
        return E_INVALIDARG;
    // The view as the member sees it, child windows included, is the window's part of the
    // picture of its top-level window; a control without a window draws what it draws itself.
    int width = 0, height = 0;
    std::vector<std::uint32_t> pixels;
    if (m_hWnd && IsWindowVisible(m_hWnd)) {
        const HWND root = GetAncestor(m_hWnd, GA_ROOT);
        desktop::Image image;
        RECT outer{}, own{};
        if (root && desktop::CaptureWindow(root, &image) && GetWindowRect(root, &outer) && GetWindowRect(m_hWnd, &own)) {
            const int left = own.left - outer.left, top = own.top - outer.top;
            width = std::min<int>(own.right - own.left, image.width - left);
            height = std::min<int>(own.bottom - own.top, image.height - top);
            if (left >= 0 && top >= 0 && width > 0 && height > 0) {
                pixels.resize(static_cast<size_t>(width) * height);
                for (int y = 0; y < height; y++)
                    std::copy_n(&image.pixels[static_cast<size_t>(top + y) * image.width + left], width,
                                &pixels[static_cast<size_t>(y) * width]);
            }
        }
    }
    BITMAPINFO info{};
    void* bits = nullptr;
    HDC memory = CreateCompatibleDC(dc);
    if (pixels.empty()) {
        width = std::max<int>(GetExtent().cx, 1);
        height = std::max<int>(GetExtent().cy, 1);
    }
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    HBITMAP surface = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!memory || !surface || !bits) {
        if (surface)
            DeleteObject(surface);
        if (memory)
            DeleteDC(memory);
        return E_OUTOFMEMORY;
    }
    HGDIOBJ old = SelectObject(memory, surface);
    if (!pixels.empty()) {
        std::copy(pixels.begin(), pixels.end(), static_cast<std::uint32_t*>(bits));
    } else {
        const RECT all{0, 0, width, height};
        OnDraw(memory, all, all);
    }
    const int old_mode = SetStretchBltMode(dc, HALFTONE);
    StretchBlt(dc, bounds->left, bounds->top, bounds->right - bounds->left, bounds->bottom - bounds->top, memory, 0, 0,
               width, height, SRCCOPY);
    SetStretchBltMode(dc, old_mode);
    SelectObject(memory, old);
    DeleteObject(surface);
    DeleteDC(memory);
    return S_OK;
}

void CQvImgZuntCtl::DoPropExchange(fw::PropExchange& px)
{
    DWORD version = kEditorPropertyMapVersion;
    px.ExchangeVersion(version, kEditorPropertyMapVersion);
    OleControl::DoPropExchange(px);
    std::string mode = mode_text_;
    px.ExchangeProp(u"Mode", mode, std::string());
    px.ExchangeProp(u"Sign", sign_, policy_.FirstSite());
    px.ExchangeProp(u"MaxUploadSize", max_upload_size_, kDefaultMaxUploadSize);
    px.ExchangeProp(u"Tag", tag_, std::string());
    px.ExchangeProp(u"URL", url_, std::string());
    if (px.IsLoading()) {
        SetModeText(mode);
        if (max_upload_size_ <= 0)
            max_upload_size_ = kDefaultMaxUploadSize;
        if (!url_.empty() && !IsWebAddress(url_))
            url_.clear();
    }
}

void CQvImgZuntCtl::SetMergedView(bool merged)
{
    if (mode_ != MODE_NORMAL)
        merged = false;
    if (merged == merged_)
        return;
    merged_ = merged;
    // The canvas reads the merged view from the palette's box.
    if (view_.HasPalette() && view_.Palette().IsMergeChecked() != merged)
        SendMessage(view_.Palette().MergeBox(), BM_SETCHECK, merged ? BST_CHECKED : BST_UNCHECKED, 0);
    ArrangeMergedLayout();
}

// Merged: every picture without a frame, several narrowed to 300 wide, laid down the sheet in a
// diagonal of equal steps. Single: each back at its own place. Components are placed on their
// pictures, so they follow without being moved.
void CQvImgZuntCtl::ArrangeMergedLayout()
{
    CCanvas& canvas = view_.Canvas();
    canvas.Select(nullptr);
    const int n = pool_.GetCount();
    CImageDocument* current = canvas.GetDocument();
    const bool palette = view_.HasPalette();
    if (palette)
        view_.Palette().FillSizeCombo();
    for (int i = 0; i < n; i++) {
        CImageDocument* doc = pool_.GetDocument(i);
        if (!doc)
            continue;
        if (merged_) {
            CFrame* frame = view_.DefaultFrame();
            doc->Image().SetFrame(frame, true);
            doc->Paint().SetFrame(frame);
            doc->Paint().Rebuild(doc->GetImageWidth(), doc->GetImageHeight(), doc->Image().PictureRect());
            if (n > 1 && doc->GetImageWidth() > kMergedPictureWidth)
                canvas.ResizeImage(kMergedPictureWidth, doc);
            doc->DeleteStamp();
            if (doc != current)
                canvas.ShowComponents(true, doc);
            const int step = kMergedWidth / (n + 1);
            doc->SetOrigin(i * step, i * step / 2);
        } else {
            doc->SetOrigin(0, 0);
            if (doc != current)
                canvas.ShowComponents(false, doc);
        }
    }
    if (!merged_)
        canvas.DeleteSharedStamp();
    if (palette) {
        view_.Palette().SyncFrame(view_.DefaultFrame());
        view_.Palette().ShowFramePanel(merged_);
    }
    canvas.SetToolMode(TOOL_SELECT);
    canvas.Relayout();
    if (m_hWnd)
        InvalidateRect(m_hWnd, nullptr, TRUE);
    OnImageCountChanged(n);
}

void CQvImgZuntCtl::OnLButtonDown(UINT flags, POINT p)
{
    const int hit = pool_.HitTestThumb(p);
    if (hit >= 0) {
        if (hit != pool_.Current()) {
            pool_.SetHotItem(hit);
            if (mode_ != MODE_DIRECT)
                view_.SetDocument(pool_.GetDocument(hit));
        }
        dragging_ = true;
        return;
    }
    if (const int button = pool_.HitTestButton(p))
        pool_.OnCommand(button, 0);
    else if (mode_ != MODE_DIRECT && view_.HasPalette())
        view_.Palette().OnLButtonDown(flags, p);
}

void CQvImgZuntCtl::OnLButtonUp(UINT flags, POINT p)
{
    if (dragging_) {
        const int target = pool_.HitTestThumb(p);
        if (target >= 0)
            pool_.SwapPictures(pool_.Current(), target);
        view_.Invalidate(false);
    } else if (mode_ != MODE_DIRECT && view_.HasPalette()) {
        view_.Palette().OnLButtonUp(flags, p);
    }
    dragging_ = false;
}

void CQvImgZuntCtl::OnKeyDown(UINT key)
{
    const bool canvas_key = key == VK_DELETE || key == VK_LEFT || key == VK_UP || key == VK_RIGHT || key == VK_DOWN;
    if (mode_ != MODE_DIRECT && canvas_key && view_.Canvas().m_hWnd) {
        SetFocus(view_.Canvas().m_hWnd);
        view_.Canvas().OnKeyDown(key);
        return;
    }
    if (mode_ == MODE_DIRECT && key == kVirtualDelete && pool_.GetCount() > 0 &&
        prompts_->Message(m_hWnd, "이미지를 삭제하시겠습니까?", MB_YESNO | MB_ICONINFORMATION) == IDYES)
        pool_.DeleteCurrentPicture();
}

LRESULT CQvImgZuntCtl::WindowProc(UINT message, WPARAM wparam, LPARAM lparam)
{
    if (!served_)
        return OleControl::WindowProc(message, wparam, lparam);
    const POINT at{static_cast<short>(LOWORD(lparam)), static_cast<short>(HIWORD(lparam))};
    switch (message) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        OnLButtonDown(static_cast<UINT>(wparam), at);
        return 0;
    case WM_LBUTTONUP:
        OnLButtonUp(static_cast<UINT>(wparam), at);
        return 0;
    case WM_KEYDOWN:
        OnKeyDown(static_cast<UINT>(wparam));
        return 0;
    case WM_COMMAND: {
        const int id = LOWORD(wparam), code = HIWORD(wparam);
        const bool palette = mode_ != MODE_DIRECT && view_.HasPalette();
        if (id == IDC_MERGE_VIEW && code == 0)
            SetMergedView(palette ? view_.Palette().IsMergeChecked() : !merged_);
        else if (!pool_.OnCommand(id, code) && palette)
            view_.Palette().OnCommand(id, code);
        return 0;
    }
    case WM_NOTIFY: {
        const auto* header = reinterpret_cast<const NMHDR*>(lparam);
        if (header && header->code == TTN_SHOW && mode_ != MODE_DIRECT && view_.HasPalette())
            return view_.Palette().OnToolTipShow(header->idFrom) ? TRUE : FALSE;
        return 0;
    }
    case WM_HSCROLL:
        if (view_.HasPalette())
            view_.Palette().OnHScroll(LOWORD(wparam), HIWORD(wparam), reinterpret_cast<HWND>(lparam));
        return 0;
    case WM_CTLCOLORSTATIC:
        if (mode_ != MODE_DIRECT && view_.HasPalette())
            if (HBRUSH brush = view_.Palette().OnCtlColorStatic(reinterpret_cast<HDC>(wparam), reinterpret_cast<HWND>(lparam)))
                return reinterpret_cast<LRESULT>(brush);
        return OleControl::WindowProc(message, wparam, lparam);
    default:
        return OleControl::WindowProc(message, wparam, lparam);
    }
}
