#include "UserInternal.h"

#include <platform/base/Errors.h>
#include <platform/gdi/SurfaceDC.h>
#include <platform/kernel/Thread.h>
#include <platform/user/WindowSurface.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <map>
#include <vector>
#include <fcntl.h>
#include <mutex>
#include <signal.h>
#include <string>
#include <string_view>
#include <utility>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace win {

namespace user {

struct Surface {
    std::string path;
    int fd = -1;
    void* map = nullptr;
    size_t size = 0;
    int width = 0;
    int height = 0;

    ~Surface()
    {
        if (map)
            munmap(map, size);
        if (fd >= 0)
            close(fd);
    }
    desktop::SurfaceHeader* header() const { return static_cast<desktop::SurfaceHeader*>(map); }
    PIXEL* pixels() const { return reinterpret_cast<PIXEL*>(static_cast<BYTE*>(map) + sizeof(desktop::SurfaceHeader)); }
};

} // namespace user

using user::LocalWindow;
using user::Surface;
using user::WindowObject;

namespace {

constexpr int kMaxSurfaceSide = 16384;
constexpr size_t kPopulatedSurfaceBytes = 8u << 20;

// DCs handed out keep the pixels they draw on alive, even when the window is resized meanwhile.
// Outlives every static destructor: a thread still ending while the process ends gives its DCs
// back here.
struct DCTable {
    std::mutex lock;
    std::map<HDC, std::shared_ptr<Surface>> surfaces;
};
DCTable& TheDCs()
{
    static DCTable* table = new DCTable;
    return *table;
}
std::mutex& g_dc_lock = TheDCs().lock;
std::map<HDC, std::shared_ptr<Surface>>& g_dcs = TheDCs().surfaces;

bool MapFresh(Surface& surface)
{
    // Cut to nothing first, so that the grown file reads as zeros without a page being touched
    // here (a resized window reopens its own file).
    surface.fd = open(surface.path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (surface.fd < 0 || ftruncate(surface.fd, 0) != 0 || ftruncate(surface.fd, static_cast<off_t>(surface.size)) != 0)
        return false;
    surface.map = mmap(nullptr, surface.size, PROT_READ | PROT_WRITE, MAP_SHARED, surface.fd, 0);
    if (surface.map == MAP_FAILED) {
        surface.map = nullptr;
        return false;
    }
#ifdef MADV_POPULATE_WRITE
    // A window of ordinary size is painted whole at once: its pages are made writable in one call
    // rather than faulted in one by one as the first paint reaches each row.
    if (surface.size <= kPopulatedSurfaceBytes)
        madvise(surface.map, surface.size, MADV_POPULATE_WRITE);
#endif
    return true;
}

// The surface of the last top-level window this process destroyed, kept mapped under a name of
// its own: a dialog opened again and again gets the same pages back instead of mapping and
// touching fresh ones, which is most of what its first paint would cost.
// The slot outlives every static destructor, as a thread still ending while the process ends
// lets go of its windows' surfaces through it.
struct SpareSlot {
    std::mutex lock;
    std::shared_ptr<Surface> surface;
    bool closed = false; // the process is ending: a surface let go of now is not kept
};
SpareSlot& g_spare = *new SpareSlot;

std::string SparePath()
{
    std::string folder = desktop::SessionFolder();
    return folder.empty() ? std::string() : folder + "/s.spare." + std::to_string(getpid());
}

// Spare files of processes that died without ending normally; looked for once per process.
void RemoveDeadSpares(const std::string& folder)
{
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return;
    constexpr std::string_view kPrefix = "s.spare.";
    while (const dirent* entry = readdir(dir)) {
        std::string_view name = entry->d_name;
        if (name.substr(0, kPrefix.size()) != kPrefix)
            continue;
        long pid = std::atol(entry->d_name + kPrefix.size());
        if (pid > 0 && kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH)
            unlink((folder + "/" + entry->d_name).c_str());
    }
    closedir(dir);
}

// The file named as the spare is always the slot's surface's: it is renamed to or from that name
// under the slot's guard only, as a rename onto the name takes the place of the file there. The
// surfaces themselves are let go of (unmapped) after the guard.

// A process that ends normally takes its spare file with it, and keeps no other from then on.
struct SpareRemoval {
    ~SpareRemoval()
    {
        std::shared_ptr<Surface> last; // goes after the guard
        std::lock_guard guard(g_spare.lock);
        g_spare.closed = true;
        if (g_spare.surface)
            unlink(g_spare.surface->path.c_str());
        last = std::move(g_spare.surface);
    }
};
SpareRemoval g_spare_removal;

// The spare surface renamed to path when it has exactly the size asked for, cleared to the zeros
// a fresh file reads as.
std::shared_ptr<Surface> TakeSpare(const std::string& path, size_t size)
{
    std::shared_ptr<Surface> spare;
    {
        std::lock_guard guard(g_spare.lock);
        if (!g_spare.surface || g_spare.surface->size != size)
            return nullptr;
        spare = std::move(g_spare.surface);
        if (rename(spare->path.c_str(), path.c_str()) != 0) {
            unlink(spare->path.c_str());
            spare.reset();
        }
    }
    if (!spare)
        return nullptr;
    spare->path = path;
    std::memset(spare->map, 0, spare->size);
    return spare;
}

void KeepSpare(std::shared_ptr<Surface> surface)
{
    std::string path = SparePath();
    static std::once_flag swept;
    if (!path.empty())
        std::call_once(swept, [] { RemoveDeadSpares(desktop::SessionFolder()); });
    // The surface it replaces, whose file the rename took the place of; or this one, not kept.
    std::shared_ptr<Surface> old;
    bool kept = false;
    if (!path.empty() && surface->size <= kPopulatedSurfaceBytes) {
        std::lock_guard guard(g_spare.lock);
        if (!g_spare.closed && rename(surface->path.c_str(), path.c_str()) == 0) {
            surface->path = path;
            old = std::exchange(g_spare.surface, std::move(surface));
            kept = true;
        }
    }
    if (!kept) {
        unlink(surface->path.c_str());
        old = std::move(surface);
    }
}

std::shared_ptr<Surface> MakeSurface(HWND hwnd, int width, int height)
{
    auto surface = std::make_shared<Surface>();
    surface->path = desktop::SurfacePath(hwnd);
    surface->width = std::clamp(width, 0, kMaxSurfaceSide);
    surface->height = std::clamp(height, 0, kMaxSurfaceSide);
    surface->size = sizeof(desktop::SurfaceHeader) +
                    static_cast<size_t>(surface->width) * static_cast<size_t>(surface->height) * 4;
    if (auto spare = TakeSpare(surface->path, surface->size)) {
        spare->width = surface->width;
        spare->height = surface->height;
        surface = std::move(spare);
    } else if (!MapFresh(*surface)) {
        return nullptr;
    }
    *surface->header() = {desktop::kSurfaceMagic, static_cast<std::uint32_t>(surface->width),
                          static_cast<std::uint32_t>(surface->height), static_cast<std::uint32_t>(surface->width), 1};
    return surface;
}

bool IsTopLevel(const WindowObject& w) { return !(w.style & WS_CHILD) || !w.parent; }

// The top-level window whose surface w paints into, w's origin in it, and the part of the
// surface w may show (its rectangle within the client area of every ancestor, and every region
// on the way). With `client`, the origin and the part are those of w's client area.
struct Placement {
    std::shared_ptr<WindowObject> top;
    POINT origin{};
    POINT window_origin{}; // w's top-left corner, whatever `client` asked
    HRGN visible = nullptr; // caller deletes
};

void ClipTo(HRGN visible, LONG left, LONG top, LONG right, LONG bottom)
{
    HRGN box = CreateRectRgn(left, top, std::max(left, right), std::max(top, bottom));
    CombineRgn(visible, visible, box, RGN_AND);
    DeleteObject(box);
}

void ClipToClient(HRGN visible, const RECT& rect, const RECT& insets, POINT origin)
{
    int width = rect.right - rect.left;
    int height = rect.bottom - rect.top;
    ClipTo(visible, origin.x + insets.left, origin.y + insets.top, origin.x + width - insets.right,
           origin.y + height - insets.bottom);
}

bool Place(const std::shared_ptr<WindowObject>& w, Placement* placement, bool client = false)
{
    std::vector<std::shared_ptr<WindowObject>> chain{w};
    while (!IsTopLevel(*chain.back())) {
        auto parent = LocalWindow(chain.back()->parent);
        if (!parent)
            return false;
        chain.push_back(parent);
    }
    placement->top = chain.back();
    if (!placement->top->surface)
        return false;
    POINT origin{0, 0};
    HRGN visible = CreateRectRgn(0, 0, placement->top->surface->width, placement->top->surface->height);
    // Each link's geometry is read once, whole: an ancestor may belong to another thread.
    bool above = false;
    RECT above_rect{}, above_insets{};
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        const WindowObject& link = **it;
        RECT rect, insets;
        link.Geometry(&rect, &insets);
        if (above) {
            ClipToClient(visible, above_rect, above_insets, origin);
            origin.x += above_insets.left + rect.left;
            origin.y += above_insets.top + rect.top;
        }
        ClipTo(visible, origin.x, origin.y, origin.x + (rect.right - rect.left), origin.y + (rect.bottom - rect.top));
        HRGN shape = CreateRectRgn(0, 0, 0, 0);
        if (link.CopyRegion(shape) != 0) {
            OffsetRgn(shape, origin.x, origin.y);
            CombineRgn(visible, visible, shape, RGN_AND);
        }
        DeleteObject(shape);
        above = true;
        above_rect = rect;
        above_insets = insets;
    }
    placement->window_origin = origin;
    if (client) {
        // above_* is w's own now, the chain's last link.
        ClipToClient(visible, above_rect, above_insets, origin);
        origin.x += above_insets.left;
        origin.y += above_insets.top;
    }
    placement->origin = origin;
    placement->visible = visible;
    return true;
}

// w's rectangle in its top-level window's surface, cut to the client area of every ancestor: a
// bound of what Place makes (regions only take away from it), without making regions.
bool Bounds(const std::shared_ptr<WindowObject>& w, RECT* bounds)
{
    RECT link_rect = w->Rect();
    RECT r{0, 0, link_rect.right - link_rect.left, link_rect.bottom - link_rect.top};
    const WindowObject* link = w.get();
    while (!IsTopLevel(*link)) {
        auto parent = LocalWindow(link->parent);
        if (!parent)
            return false;
        RECT rect, insets;
        parent->Geometry(&rect, &insets);
        OffsetRect(&r, link_rect.left + insets.left, link_rect.top + insets.top);
        const RECT client{insets.left, insets.top, rect.right - rect.left - insets.right,
                          rect.bottom - rect.top - insets.bottom};
        link_rect = rect;
        r = {std::max(r.left, client.left), std::max(r.top, client.top), std::min(r.right, client.right),
             std::min(r.bottom, client.bottom)};
        link = parent.get();
    }
    *bounds = r;
    return r.left < r.right && r.top < r.bottom;
}

// The windows of a top-level window in the order they paint: parent first, then each child's
// tree from the bottom of the z-order up.
using ChildLists = std::map<HWND, std::vector<HWND>>; // by parent, topmost first

void WalkPaintOrder(HWND hwnd, const ChildLists& children, std::vector<std::shared_ptr<WindowObject>>* out)
{
    auto w = LocalWindow(hwnd);
    if (!w || !(w->style & WS_VISIBLE))
        return;
    out->push_back(w);
    auto found = children.find(hwnd);
    if (found == children.end())
        return;
    for (auto it = found->second.rbegin(); it != found->second.rend(); ++it)
        WalkPaintOrder(*it, children, out);
}

// The window and its visible descendants of this process in the order they paint: a parent
// before its children, the bottom of each z-order first. The tree is read from the session in
// one query: a window with many children (a skinned main window with its buttons and panels)
// is invalidated at every change of a badge, and a query per window made each one cost
// hundreds of microseconds.
void PaintOrder(HWND hwnd, std::vector<std::shared_ptr<WindowObject>>* out)
{
    auto w = LocalWindow(hwnd);
    if (!w || !(w->style & WS_VISIBLE))
        return;
    ChildLists children;
    for (const desktop::WindowRow& row : desktop::DescendantRows(hwnd))
        children[row.parent].push_back(row.hwnd);
    WalkPaintOrder(hwnd, children, out);
}

void AddUpdate(WindowObject& w, HRGN area_in_window, bool erase)
{
    if (!w.update)
        w.update = CreateRectRgn(0, 0, 0, 0);
    CombineRgn(w.update, w.update, area_in_window, RGN_OR);
    w.erase |= erase;
    RECT box;
    if (GetRgnBox(w.update, &box) == NULLREGION) {
        DeleteObject(w.update);
        w.update = nullptr;
    }
}

// Invalidates `area` (surface coordinates of w's top-level window) in w and in every window that
// paints after it over that area.
void InvalidateFrom(const std::shared_ptr<WindowObject>& w, HRGN area, bool erase)
{
    Placement start;
    if (!Place(w, &start))
        return;
    DeleteObject(start.visible);
    std::vector<std::shared_ptr<WindowObject>> order;
    PaintOrder(start.top->hwnd, &order);
    RECT box;
    GetRgnBox(area, &box);
    bool reached = false;
    for (const auto& other : order) {
        reached |= other == w;
        if (!reached)
            continue;
        // A window beside the area (most of a skinned window's buttons, for one badge) is passed
        // over before any region is made for it.
        RECT bounds;
        if (other != w && (!Bounds(other, &bounds) || bounds.right <= box.left || box.right <= bounds.left ||
                           bounds.bottom <= box.top || box.bottom <= bounds.top))
            continue;
        Placement place;
        if (!Place(other, &place))
            continue;
        HRGN part = CreateRectRgn(0, 0, 0, 0);
        CombineRgn(part, area, place.visible, RGN_AND);
        OffsetRgn(part, -place.origin.x, -place.origin.y);
        AddUpdate(*other, part, erase || other != w);
        DeleteObject(part);
        DeleteObject(place.visible);
    }
}

void InvalidateWhole(const std::shared_ptr<WindowObject>& w, bool erase)
{
    Placement place;
    if (!Place(w, &place))
        return;
    InvalidateFrom(w, place.visible, erase);
    DeleteObject(place.visible);
}

HDC SurfaceDC(const std::shared_ptr<WindowObject>& w, HRGN clip_in_window, bool client = true)
{
    Placement place;
    if (!Place(w, &place, client))
        return nullptr;
    if (clip_in_window) {
        HRGN clip = CreateRectRgn(0, 0, 0, 0);
        CombineRgn(clip, clip_in_window, nullptr, RGN_COPY);
        OffsetRgn(clip, place.window_origin.x, place.window_origin.y);
        CombineRgn(place.visible, place.visible, clip, RGN_AND);
        DeleteObject(clip);
    }
    auto surface = place.top->surface;
    gdi::SurfaceView view{surface->pixels(), surface->width, surface->height, surface->width};
    HDC hdc = gdi::CreateSurfaceDC(view, place.origin, place.visible);
    DeleteObject(place.visible);
    if (hdc) {
        std::lock_guard guard(g_dc_lock);
        g_dcs[hdc] = surface;
    }
    return hdc;
}

void FinishDC(HDC hdc)
{
    std::shared_ptr<Surface> surface;
    {
        std::lock_guard guard(g_dc_lock);
        auto it = g_dcs.find(hdc);
        if (it == g_dcs.end())
            return;
        surface = it->second;
        g_dcs.erase(it);
    }
    DeleteDC(hdc);
    __atomic_add_fetch(&surface->header()->generation, 1, __ATOMIC_RELEASE);
    // The change time tells a follower of the session (SessionWatch.h) that the pixels moved,
    // which the writes through the mapping do not.
    futimens(surface->fd, nullptr);
}

// Whether an update region (window coordinates) lies wholly in the window's client area.
bool InsideClient(const WindowObject& w, HRGN update)
{
    RECT rect, insets;
    w.Geometry(&rect, &insets);
    HRGN outside = CreateRectRgn(0, 0, rect.right - rect.left, rect.bottom - rect.top);
    HRGN client = CreateRectRgn(insets.left, insets.top, rect.right - rect.left - insets.right,
                                rect.bottom - rect.top - insets.bottom);
    CombineRgn(outside, update, client, RGN_DIFF);
    RECT box;
    bool inside = GetRgnBox(outside, &box) == NULLREGION;
    DeleteObject(outside);
    DeleteObject(client);
    return inside;
}

std::shared_ptr<WindowObject> OwnThreadWindow(HWND hwnd)
{
    auto w = LocalWindow(hwnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    return w;
}

} // namespace

namespace user {

void PaintCreated(const std::shared_ptr<WindowObject>& window)
{
    if (IsTopLevel(*window)) {
        RECT rect = window->Rect();
        window->surface = MakeSurface(window->hwnd, rect.right - rect.left, rect.bottom - rect.top);
    }
}

void PaintDestroyed(WindowObject& window)
{
    if (window.update)
        DeleteObject(window.update);
    window.update = nullptr;
    // A surface a DC still draws on goes as before; one the window alone held is kept for the
    // next window of its size.
    if (window.surface && window.surface.use_count() == 1)
        KeepSpare(std::move(window.surface));
    else if (window.surface)
        unlink(window.surface->path.c_str());
    window.surface.reset();
}

void PaintMoved(const std::shared_ptr<WindowObject>& window, const RECT& old, bool sized, bool shown, bool hidden)
{
    bool visible = window->style & WS_VISIBLE;
    RECT now = window->Rect();
    if (IsTopLevel(*window)) {
        if (sized) {
            window->surface = MakeSurface(window->hwnd, now.right - now.left, now.bottom - now.top);
            if (window->update)
                DeleteObject(window->update);
            window->update = nullptr;
        }
        if (visible && (sized || shown))
            InvalidateWhole(window, true);
        return;
    }
    // A child leaves its old place to its parent and paints afresh where it is now; under a hidden
    // ancestor (a dialog filling itself before it shows) there is nothing to paint yet.
    auto parent = LocalWindow(window->parent);
    if (!parent || !IsWindowVisible(parent->hwnd))
        return;
    if (hidden || (visible && (old != now))) {
        HRGN area = CreateRectRgnIndirect(&old);
        InvalidateRgn(parent->hwnd, area, TRUE);
        DeleteObject(area);
    }
    if (visible && (sized || shown || old != now))
        InvalidateWhole(window, true);
}

bool TakePaint(ThreadQueue& queue, MSG* msg, HWND filter)
{
    if (!AnyPaintPending(queue.tid()))
        return false;
    for (const auto& row : desktop::ChildRows(nullptr)) {
        if (row.tid != queue.tid())
            continue;
        std::vector<std::shared_ptr<WindowObject>> order;
        PaintOrder(row.hwnd, &order);
        for (const auto& w : order) {
            if (!w->update || (filter && filter != w->hwnd && !IsChild(filter, w->hwnd)))
                continue;
            *msg = MSG{w->hwnd, WM_PAINT, 0, 0, 0, {}};
            return true;
        }
    }
    return false;
}

} // namespace user

HDC BeginPaint(HWND hwnd, PAINTSTRUCT* paint)
{
    auto w = OwnThreadWindow(hwnd);
    if (!w || !paint)
        return nullptr;
    std::memset(paint, 0, sizeof *paint);
    HRGN update = w->update;
    bool erase = w->erase;
    w->update = nullptr;
    w->erase = false;
    if (update) {
        RECT insets = w->Insets();
        GetRgnBox(update, &paint->rcPaint);
        OffsetRect(&paint->rcPaint, -insets.left, -insets.top);
        if (insets != RECT{} && !InsideClient(*w, update))
            SendMessage(hwnd, WM_NCPAINT, 1, 0);
    }
    HDC hdc = SurfaceDC(w, update ? update : nullptr);
    if (!update) {
        // Nothing invalid: the DC draws nowhere, as Windows' empty paint.
        HRGN none = CreateRectRgn(0, 0, 0, 0);
        SelectClipRgn(hdc, none);
        DeleteObject(none);
    }
    if (update)
        DeleteObject(update);
    paint->hdc = hdc;
    if (hdc && erase)
        paint->fErase = SendMessage(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(hdc), 0) ? FALSE : TRUE;
    return hdc;
}

BOOL EndPaint(HWND, const PAINTSTRUCT* paint)
{
    if (paint && paint->hdc)
        FinishDC(paint->hdc);
    return TRUE;
}

BOOL InvalidateRgn(HWND hwnd, HRGN region, BOOL erase)
{
    auto w = OwnThreadWindow(hwnd);
    if (!w)
        return FALSE;
    Placement place;
    if (!Place(w, &place, true))
        return TRUE; // not placed on a surface (hidden ancestry): nothing to repaint
    HRGN area = CreateRectRgn(0, 0, 0, 0);
    if (region) {
        CombineRgn(area, region, nullptr, RGN_COPY);
        OffsetRgn(area, place.origin.x, place.origin.y);
        CombineRgn(area, area, place.visible, RGN_AND);
    } else {
        CombineRgn(area, place.visible, nullptr, RGN_COPY);
    }
    DeleteObject(place.visible);
    InvalidateFrom(w, area, erase);
    DeleteObject(area);
    user::ThreadQueue::CurrentShared()->Wake();
    return TRUE;
}

BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase)
{
    if (!rect)
        return InvalidateRgn(hwnd, nullptr, erase);
    HRGN region = CreateRectRgnIndirect(rect);
    BOOL ok = InvalidateRgn(hwnd, region, erase);
    DeleteObject(region);
    return ok;
}

BOOL ValidateRect(HWND hwnd, const RECT* rect)
{
    auto w = OwnThreadWindow(hwnd);
    if (!w)
        return FALSE;
    if (!w->update)
        return TRUE;
    if (!rect) {
        DeleteObject(w->update);
        w->update = nullptr;
        w->erase = false;
        return TRUE;
    }
    HRGN part = CreateRectRgnIndirect(rect);
    RECT insets = w->Insets();
    OffsetRgn(part, insets.left, insets.top);
    CombineRgn(w->update, w->update, part, RGN_DIFF);
    DeleteObject(part);
    RECT box;
    if (GetRgnBox(w->update, &box) == NULLREGION) {
        DeleteObject(w->update);
        w->update = nullptr;
    }
    return TRUE;
}

BOOL GetUpdateRect(HWND hwnd, RECT* rect, BOOL)
{
    auto w = LocalWindow(hwnd);
    RECT box{};
    bool any = w && w->update && GetRgnBox(w->update, &box) != NULLREGION;
    if (any) {
        RECT insets = w->Insets();
        OffsetRect(&box, -insets.left, -insets.top);
    }
    if (rect)
        *rect = any ? box : RECT{};
    return any ? TRUE : FALSE;
}

BOOL UpdateWindow(HWND hwnd)
{
    auto w = OwnThreadWindow(hwnd);
    if (!w)
        return FALSE;
    std::vector<std::shared_ptr<WindowObject>> order;
    PaintOrder(hwnd, &order);
    for (const auto& other : order)
        if (other->update && IsWindow(other->hwnd))
            SendMessage(other->hwnd, WM_PAINT, 0, 0);
    return TRUE;
}

BOOL RedrawWindow(HWND hwnd, const RECT* rect, HRGN region, UINT flags)
{
    if (!flags)
        return TRUE;
    if (flags & RDW_INVALIDATE) {
        BOOL ok = region ? InvalidateRgn(hwnd, region, (flags & RDW_ERASE) != 0)
                         : InvalidateRect(hwnd, rect, (flags & RDW_ERASE) != 0);
        if (!ok)
            return FALSE;
    } else if (flags & RDW_VALIDATE) {
        ValidateRect(hwnd, rect);
    }
    if (flags & (RDW_UPDATENOW | RDW_ERASENOW))
        UpdateWindow(hwnd);
    return TRUE;
}

HDC GetDC(HWND hwnd)
{
    if (!hwnd)
        return nullptr;
    auto w = OwnThreadWindow(hwnd);
    return w ? SurfaceDC(w, nullptr) : nullptr;
}

HDC GetWindowDC(HWND hwnd)
{
    auto w = OwnThreadWindow(hwnd);
    return w ? SurfaceDC(w, nullptr, false) : nullptr;
}

int ReleaseDC(HWND, HDC hdc)
{
    if (!hdc)
        return 0;
    FinishDC(hdc);
    return 1;
}

namespace desktop {

bool ReadSurfaceHeader(int fd, SurfaceHeader* header)
{
    // The file is written by whichever process owns the window: every size is checked before it
    // decides an allocation.
    return pread(fd, header, sizeof *header, 0) == static_cast<ssize_t>(sizeof *header) &&
           header->magic == kSurfaceMagic && header->width <= kMaxSurfaceSide &&
           header->height <= kMaxSurfaceSide && header->pitch >= header->width && header->pitch <= kMaxSurfaceSide;
}

bool ReadSurfacePixels(int fd, const SurfaceHeader& header, std::vector<std::uint32_t>* pixels)
{
    size_t count = static_cast<size_t>(header.pitch) * header.height;
    pixels->resize(count);
    if (pread(fd, pixels->data(), count * 4, sizeof header) != static_cast<ssize_t>(count * 4))
        return false;
    if (header.pitch != header.width) {
        for (std::uint32_t y = 1; y < header.height; ++y)
            std::memmove(pixels->data() + y * header.width, pixels->data() + y * header.pitch, header.width * 4);
        pixels->resize(static_cast<size_t>(header.width) * header.height);
    }
    return true;
}

std::string SurfacePath(HWND hwnd)
{
    std::string folder = SessionFolder();
    if (folder.empty())
        return {};
    return folder + "/s." + std::to_string(reinterpret_cast<uintptr_t>(hwnd));
}

namespace {

// Reads a window's surface file once for one capture.
bool ReadSurface(HWND hwnd, std::vector<std::uint32_t>* pixels, int* width, int* height)
{
    int fd = open(SurfacePath(hwnd).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    SurfaceHeader header{};
    bool ok = ReadSurfaceHeader(fd, &header) && ReadSurfacePixels(fd, header, pixels);
    close(fd);
    *width = static_cast<int>(header.width);
    *height = static_cast<int>(header.height);
    return ok;
}

bool Inside(const WindowRow& row, int x, int y)
{
    if (!row.has_region)
        return true;
    for (const RECT& r : row.region)
        if (x >= r.left && x < r.right && y >= r.top && y < r.bottom)
            return true;
    return false;
}

} // namespace

bool CaptureWindow(HWND hwnd, Image* image)
{
    auto row = FindRow(hwnd);
    if (!row)
        return false;
    std::vector<std::uint32_t> pixels;
    int width = 0, height = 0;
    if (!ReadSurface(hwnd, &pixels, &width, &height))
        return false;
    image->width = width;
    image->height = height;
    image->pixels.assign(pixels.size(), 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (Inside(*row, x, y))
                image->pixels[static_cast<size_t>(y) * width + x] = pixels[static_cast<size_t>(y) * width + x] | 0xFF000000u;
    return true;
}

Image CaptureScreen(std::uint32_t background)
{
    RECT screen = ScreenRect();
    Image image;
    image.width = screen.right - screen.left;
    image.height = screen.bottom - screen.top;
    image.pixels.assign(static_cast<size_t>(image.width) * image.height, background);
    auto rows = ChildRows(nullptr);
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
        const WindowRow& row = *it;
        if (!(row.style & WS_VISIBLE) || (row.style & WS_MINIMIZE))
            continue;
        Image window;
        if (!CaptureWindow(row.hwnd, &window))
            continue;
        for (int y = 0; y < window.height; ++y) {
            int sy = row.rect.top + y;
            if (sy < 0 || sy >= image.height)
                continue;
            for (int x = 0; x < window.width; ++x) {
                int sx = row.rect.left + x;
                std::uint32_t p = window.pixels[static_cast<size_t>(y) * window.width + x];
                if (sx >= 0 && sx < image.width && (p >> 24))
                    image.pixels[static_cast<size_t>(sy) * image.width + sx] = p;
            }
        }
    }
    return image;
}

} // namespace desktop

} // namespace win
