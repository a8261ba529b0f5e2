/*
 * Implements the scripted thumbnail and upload control: a page calls its methods through Table,
 * which maps each DISPID to a member, and the picture work goes to ImageServices. A file is taken
 * for upload only once the member has offered it, by a drop, by NoteChosenFile, or as a thumbnail
 * made from an offered file; offers are kept by device and inode, so another path to the same file
 * still matches. Submit hands action, cookie, form variables and files to the UploadWorker, whose
 * notices come back through Post and end in HandleUploadMessage, which fires the page's events.
 */
#include <ZuntThumbnail/CZuntThumbnailCtrl.h>

#include <ZuntThumbnail/ImageServices.h>
#include <ZuntThumbnail/ThumbnailPaths.h>
#include <ZuntThumbnail/ZuntThumbnailIds.h>

#include <platform/base/Text.h>
#include <platform/kernel/Path.h>
#include <platform/kernel/Process.h>
#include <platform/kernel/SpecialFolder.h>

#include <sys/stat.h>

#include <chrono>
#include <limits>
#include <new>

namespace zunt {
using namespace win;
namespace {

// Saturates to LONG's range instead of wrapping; with a 32-bit LONG, 3000000000 becomes
// 2147483647.
LONG clamp32(std::int64_t v)
{
    if (v > std::numeric_limits<LONG>::max())
        return std::numeric_limits<LONG>::max();
    return v < std::numeric_limits<LONG>::min() ? std::numeric_limits<LONG>::min() : static_cast<LONG>(v);
}

// Domains are kept lower-cased as they are added.
std::string lowered(std::string text)
{
    MakeLower(text);
    return text;
}

// Reads the listed text arguments in order; the first failure is the call's result.
HRESULT texts(DispatchCall& call, std::initializer_list<std::string*> out)
{
    // Arguments are read from position 0 in list order, so for AddUploadFile the name is argument
    // 0 and the path argument 1; strings after a failure are left untouched.
    UINT i = 0;
    for (std::string* s : out)
        if (HRESULT hr = call.GetUtf8(i++, *s); FAILED(hr))
            return hr;
    return S_OK;
}

} // namespace

// An empty transport factory is replaced by the curl one, whose limits are read from the settings
// once, here, and captured by value.
CZuntThumbnailCtrl::CZuntThumbnailCtrl(SitePolicy policy, UploadWorker::TransportFactory transports,
                                       UploadWorker::ThreadStarter starter)
    : policy_(std::move(policy)),
      worker_(*this,
              transports ? std::move(transports)
                         : UploadWorker::TransportFactory(
                               [limits = TransportLimitsFromSettings()] { return CreateCurlTransport(limits); }),
              std::move(starter))
{
    face_.Load();
    // Without a loaded face the control keeps its default initial size.
    if (face_.IsLoaded())
        SetInitialSize(face_.Size().cx, face_.Size().cy);
}

// The worker is stopped first, so that nothing is posted to the window as it goes.
CZuntThumbnailCtrl::~CZuntThumbnailCtrl()
{
    worker_.Stop();
    InPlaceDeactivate();
}

const fw::ScriptedControlIds& CZuntThumbnailCtrl::Ids()
{
    static constexpr fw::ScriptedControlIds ids{CLSID_ZuntThumbnail, DIID__DZuntThumbnail, DIID__DZuntThumbnailEvents,
                                                ZuntThumbnailLibTypeInfo};
    return ids;
}

void* CZuntThumbnailCtrl::OwnInterface(REFIID iid)
{
    // Only IZuntThumbnailHost is answered here, the interface the drop target is given; any other
    // IID gets null.
    return iid == IID_IZuntThumbnailHost ? static_cast<IZuntThumbnailHost*>(this) : nullptr;
}

const DispatchTable<CZuntThumbnailCtrl>& CZuntThumbnailCtrl::Table()
{
    using C = CZuntThumbnailCtrl;
    // Action and Cookie each take one DISPID twice, told apart by get or put; Action's put stores
    // the text as given, while Cookie's goes through PutCookie's check.
    static const DispatchTable<C> table{{
        {DISPID_GetThumbnail, DISPATCH_METHOD, Method<&C::GetThumbnail>},
        {DISPID_DeleteThumbnail, DISPATCH_METHOD, Method<&C::DeleteThumbnail>},
        {DISPID_GetFileSize, DISPATCH_METHOD, Method<&C::GetFileSize>},
        {DISPID_AddUploadFile, DISPATCH_METHOD, Method<&C::AddUploadFile>},
        {DISPID_InitFormVariable, DISPATCH_METHOD, Method<&C::InitFormVariable>},
        {DISPID_AddFormVariable, DISPATCH_METHOD, Method<&C::AddFormVariable>},
        {DISPID_Action, DISPATCH_PROPERTYGET, GetTextProperty<&C::action_>},
        {DISPID_Action, DISPATCH_PROPERTYPUT, PutTextProperty<&C::action_>},
        {DISPID_Cookie, DISPATCH_PROPERTYGET, GetTextProperty<&C::cookie_>},
        {DISPID_Cookie, DISPATCH_PROPERTYPUT, Method<&C::PutCookie>},
        {DISPID_Submit, DISPATCH_METHOD, Method<&C::Submit>},
        {DISPID_OpenPictureDir, DISPATCH_METHOD, Method<&C::OpenPictureDir>},
        {DISPID_GetFlashSnapshot, DISPATCH_METHOD, Method<&C::GetFlashSnapshot>},
        {DISPID_AddCachedPathDomain, DISPATCH_METHOD, Method<&C::AddCachedPathDomain>},
        {DISPID_GetCachedPath, DISPATCH_METHOD, Method<&C::GetCachedPath>},
        {DISPID_GetImageWH, DISPATCH_METHOD, Method<&C::GetImageWH>},
    }};
    return table;
}

HRESULT CZuntThumbnailCtrl::GetThumbnail(DispatchCall& call)
{
    std::string path;
    LONG width = 0, height = 0, ratio = 0;
    HRESULT hr = texts(call, {&path});
    // Width, height and ratio are arguments 1 to 3, each read only while every earlier read
    // succeeded.
    for (auto [i, out] : {std::pair{1u, &width}, {2u, &height}, {3u, &ratio}})
        if (SUCCEEDED(hr))
            hr = call.GetLong(i, *out);
    if (FAILED(hr))
        return hr;
    std::string thumbnail = ImageServices::GetThumbnail(path, width, height, ratio);
    // An empty result means no thumbnail was made; a thumbnail of an offered file is offered too,
    // so the page can then upload it.
    if (!thumbnail.empty() && offered_by_member(path))
        offer(thumbnail);
    call.SetResultUtf8(thumbnail);
    return S_OK;
}

HRESULT CZuntThumbnailCtrl::DeleteThumbnail(DispatchCall& call)
{
    std::string path;
    if (HRESULT hr = texts(call, {&path}); FAILED(hr))
        return hr;
    ImageServices::DeleteThumbnail(path);
    return S_OK;
}

HRESULT CZuntThumbnailCtrl::GetFileSize(DispatchCall& call)
{
    std::string path;
    if (HRESULT hr = texts(call, {&path}); FAILED(hr))
        return hr;
    call.SetResult(ImageServices::GetFileSize(path));
    return S_OK;
}

HRESULT CZuntThumbnailCtrl::AddUploadFile(DispatchCall& call)
{
    std::string name, path;
    if (HRESULT hr = texts(call, {&name, &path}); FAILED(hr))
        return hr;
    // A file the member did not offer is answered as one that cannot be opened.
    LONG size = offered_by_member(path) ? ImageServices::GetFileSize(path) : kFileSizeUnopenable;
    if (size > 0)
        files_.push_back({name, path});
    // The page gets 1 when the file was added and otherwise the size itself: 0 for an empty file,
    // or the negative value for one that cannot be opened.
    call.SetResult(size > 0 ? 1 : size);
    return S_OK;
}

HRESULT CZuntThumbnailCtrl::InitFormVariable(DispatchCall&)
{
    // Clears the files and variables only; Action and Cookie stay as set.
    files_.clear();
    variables_.clear();
    return S_OK;
}

HRESULT CZuntThumbnailCtrl::AddFormVariable(DispatchCall& call)
{
    std::string name, value;
    if (HRESULT hr = texts(call, {&name, &value}); FAILED(hr))
        return hr;
    // Repeated names are kept, in call order.
    variables_.push_back({name, value});
    return S_OK;
}

HRESULT CZuntThumbnailCtrl::PutCookie(DispatchCall& call)
{
    std::string cookie;
    if (HRESULT hr = call.GetPutUtf8(cookie); FAILED(hr))
        return hr;
    // The cookie becomes one header line, so a CR or LF would break it; such a value is refused
    // and the old cookie kept.
    if (cookie.find_first_of("\r\n") != std::string::npos)
        return E_INVALIDARG;
    cookie_ = cookie;
    SetModifiedFlag();
    return S_OK;
}

HRESULT CZuntThumbnailCtrl::Submit(DispatchCall&)
{
    // The cookie line follows the Cookie of this moment: an emptied Cookie sends none.
    UploadJob job{action_, CookieHeaderLine(cookie_), variables_, files_};
    // A refused start reaches the script as E_FAIL.
    return worker_.Start(std::move(job)) ? S_OK : E_FAIL;
}

HRESULT CZuntThumbnailCtrl::OpenPictureDir(DispatchCall&)
{
    char folder[MAX_PATH] = {};
    // When the folder cannot be found, nothing opens and the call still returns S_OK.
    if (SHGetSpecialFolderPath(nullptr, folder, CSIDL_MYPICTURES, FALSE))
        ShellExecute(window_, "explore", folder, nullptr, nullptr, SW_SHOWNORMAL);
    return S_OK;
}

HRESULT CZuntThumbnailCtrl::GetFlashSnapshot(DispatchCall& call)
{
    std::string name;
    ComPtr<IDispatch> element;
    HRESULT hr = texts(call, {&name});
    if (SUCCEEDED(hr))
        hr = call.GetDispatch(1, element);
    if (FAILED(hr))
        return hr;
    // The element source from SetBrowser is passed as it stands.
    call.SetResultUtf8(ImageServices::GetFlashSnapshot(name, element.Get(), elements_));
    return S_OK;
}

HRESULT CZuntThumbnailCtrl::AddCachedPathDomain(DispatchCall& call)
{
    std::string domain;
    if (HRESULT hr = texts(call, {&domain}); FAILED(hr))
        return hr;
    // Repeated domains are stored again; they are not merged.
    cached_domains_.push_back(lowered(domain));
    return S_OK;
}

HRESULT CZuntThumbnailCtrl::GetCachedPath(DispatchCall& call)
{
    std::string url;
    if (HRESULT hr = texts(call, {&url}); FAILED(hr))
        return hr;
    call.SetResultUtf8(ImageServices::GetCachedPath(url, cached_domains_, cache_));
    return S_OK;
}

HRESULT CZuntThumbnailCtrl::GetImageWH(DispatchCall& call)
{
    std::string path;
    if (HRESULT hr = texts(call, {&path}); FAILED(hr))
        return hr;
    call.SetResultUtf8(ImageServices::GetImageWH(path));
    return S_OK;
}

void CZuntThumbnailCtrl::SetPageUrl(const std::string& url) { page_url_ = url; }
void CZuntThumbnailCtrl::SetUploadPoster(IUploadPoster* poster) { poster_ = poster; }

void CZuntThumbnailCtrl::SetBrowser(IElementSnapshotSource* elements, IBrowserCache* cache)
{
    elements_ = elements;
    cache_ = cache;
}

void CZuntThumbnailCtrl::NoteChosenFile(const std::string& path) { offer(path); }

// A path that cannot be turned into a Linux path, or that stat cannot reach, has no identity, so
// it is never offered nor matched.
std::optional<CZuntThumbnailCtrl::FileId> CZuntThumbnailCtrl::identity_of(const std::string& path)
{
    auto linux_path = ToLinuxPath(path);
    struct stat st {};
    if (!linux_path || stat(linux_path->c_str(), &st) != 0)
        return std::nullopt;
    return FileId{st.st_dev, st.st_ino};
}

void CZuntThumbnailCtrl::offer(const std::string& path)
{
    // Offering a missing file records nothing.
    if (auto id = identity_of(path))
        offered_.insert(*id);
}

bool CZuntThumbnailCtrl::offered_by_member(const std::string& path) const
{
    auto id = identity_of(path);
    return id && offered_.count(*id) > 0;
}

bool CZuntThumbnailCtrl::HandleDrop(const std::vector<std::string>& paths)
{
    DropVerdict verdict = ImageServices::JudgeDrop(paths);
    for (const std::string& p : verdict.accepted) {
        // Each path is offered before its event, so a handler on the page can already upload it
        // with AddUploadFile.
        offer(p);
        events_.Fire(DISPID_OnImageDragged, {Variant::FromUtf8(p)});
    }
    return verdict.any_refused;
}

BOOL CZuntThumbnailCtrl::Post(UINT message, WPARAM wparam)
{
    // A poster set by SetUploadPoster comes first, then the control window; with neither, before
    // OnCreate or after OnDestroy, the notice waits in the queue for PumpMessages.
    if (IUploadPoster* poster = poster_)
        return poster->Post(message, wparam);
    if (HWND window = window_)
        return PostMessage(window, message, wparam, 0);
    {
        std::lock_guard guard(queue_lock_);
        queue_.emplace_back(message, wparam);
    }
    // The waiter is woken after the lock is released.
    queued_.notify_one();
    return TRUE;
}

int CZuntThumbnailCtrl::PumpMessages(int limit_ms)
{
    std::deque<std::pair<UINT, WPARAM>> taken;
    {
        std::unique_lock guard(queue_lock_);
        // Waits at most limit_ms, returning early once the queue has anything; the swap takes
        // every queued notice at once.
        queued_.wait_for(guard, std::chrono::milliseconds(limit_ms), [&] { return !queue_.empty(); });
        taken.swap(queue_);
    }
    // Handlers run without the lock held, so notices posted meanwhile wait for the next pump; the
    // count is 0 after a timeout.
    for (const auto& [message, wparam] : taken)
        HandleUploadMessage(message, wparam);
    return static_cast<int>(taken.size());
}

void CZuntThumbnailCtrl::HandleUploadMessage(UINT message, WPARAM wparam)
{
    // Any other message is ignored.
    if (message == WM_UPLOAD_PROGRESS)
        fire_progress();
    else if (message == WM_UPLOAD_DONE)
        fire_completed(static_cast<DWORD>(wparam));
}

void CZuntThumbnailCtrl::fire_progress()
{
    UploadProgress p = worker_.Progress();
    // total_size is unsigned, so it is capped at INT64_MAX before the signed conversion and then
    // clamped like the other sizes.
    events_.Fire(DISPID_OnUploading, {Variant::FromUtf8(p.file_path), Variant(clamp32(p.file_size)),
                                      Variant(clamp32(p.file_sent)), Variant(clamp32(static_cast<std::int64_t>(
                                                                         std::min<std::uint64_t>(p.total_size, INT64_MAX)))),
                                      Variant(LONG{p.index}), Variant(LONG{p.count})});
}

void CZuntThumbnailCtrl::fire_completed(DWORD code)
{
    // The response is read only on success; any other code is sent with empty headers and body.
    UploadResponse r = code == kUploadSucceeded ? worker_.Response() : UploadResponse{};
    events_.Fire(DISPID_OnUploadCompleted, {Variant(static_cast<LONG>(code)), Variant::FromUtf8(r.headers),
                                            Variant::FromUtf8(r.body)});
}

// The base creation, then the drop target on the new window.
int CZuntThumbnailCtrl::OnCreate(CREATESTRUCT* cs)
{
    // A failed base creation returns -1 before any drop target is made.
    if (OleControl::OnCreate(cs) == -1)
        return -1;
    auto target = std::make_unique<CThumbnailDropTarget>(*this);
    // A failed registration leaves the control without a drop target, but the creation still
    // succeeds.
    if (target->Register(this))
        drop_target_ = std::move(target);
    // From here on, Post sends notices to this window instead of queueing them.
    window_ = m_hWnd;
    page_services_.SetControlWindow(m_hWnd);
    return 0;
}

void CZuntThumbnailCtrl::OnDestroy()
{
    // Cleared first, so a notice arriving during teardown is queued and not posted to a window
    // that is going away.
    window_ = nullptr;
    page_services_.SetControlWindow(nullptr);
    drop_target_.reset();
    OleControl::OnDestroy();
}

void CZuntThumbnailCtrl::OnDraw(HDC dc, const RECT& bounds, const RECT&) { face_.Draw(dc, bounds); }

// Only the version and the stock state are kept: Action and Cookie belong to the page that
// sets them, not to the control's saved state.
void CZuntThumbnailCtrl::DoPropExchange(fw::PropExchange& px)
{
    DWORD version = kPropertyMapVersion;
    px.ExchangeVersion(version, kPropertyMapVersion);
    OleControl::DoPropExchange(px);
}

LRESULT CZuntThumbnailCtrl::WindowProc(UINT message, WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    case WM_UPLOAD_PROGRESS:
    case WM_UPLOAD_DONE:
        // Our worker's notices; the same numbers from another process tell the page of an upload
        // that never was.
        if (InMessageFromOwnProcess())
            HandleUploadMessage(message, wparam);
        // Both cases return 0 here, so these messages never reach the base procedure.
        return 0;
    default:
        return OleControl::WindowProc(message, wparam, lparam);
    }
}

} // namespace zunt
