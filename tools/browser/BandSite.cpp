/*
 * Implements the band site, a reference-counted COM object with three interfaces, and the list of
 * Band records that ShowBand fills, HideBand and Layout read, and CloseAll empties. ShowBand
 * creates a band in process, sites it, asks its size, moves its window into the strip and shows
 * it. Layout then stacks the visible bands from top to bottom. QueryService passes questions to
 * the frame's browser object until CloseAll clears the frame pointer; after that every service
 * query fails.
 */
#include "BandSite.h"

#include "BrowserFrame.h"

#include <platform/com/Com.h>

#include <algorithm>

using namespace win;

namespace browser {

namespace {

// Space above and below each band's window, so a row takes height + 2 * kRowPadding; bands 24 and
// 30 tall make a strip 24+4+30+4 = 62 high.
constexpr int kRowPadding = 2;
constexpr DWORD kViewMode = 0; // DBIF_VIEWMODE_NORMAL: a horizontal band

} // namespace

HRESULT BandSite::QueryInterface(REFIID iid, void** object)
{
    if (!object)
        return E_POINTER;
    // IUnknown is answered with the IServiceProvider pointer, so every query for IUnknown yields
    // the same address, as COM identity comparisons require.
    if (iid == IID_IUnknown || iid == IID_IServiceProvider)
        *object = static_cast<IServiceProvider*>(this);
    else if (iid == IID_IOleWindow)
        *object = static_cast<IOleWindow*>(this);
    else if (iid == IID_IInputObjectSite)
        *object = static_cast<IInputObjectSite*>(this);
    else {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
}

ULONG BandSite::Release()
{
    // The count starts at 1 from the constructor, so the creator gives up its reference with an
    // explicit Release; the destructor is private, so deletion happens only here.
    const ULONG left = --refs_;
    if (left == 0)
        delete this;
    return left;
}

HRESULT BandSite::QueryService(REFGUID service, REFIID iid, void** object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    // Once CloseAll has set frame_ to null, bands still holding the site get E_NOINTERFACE instead
    // of reaching the frame.
    if (!frame_ || service != SID_SWebBrowserApp)
        return E_NOINTERFACE;
    // The frame's browser object answers for the browser; the site only passes the question on.
    return frame_->BrowserUnknown()->QueryInterface(iid, object);
}

HRESULT BandSite::GetWindow(HWND* hwnd)
{
    if (!hwnd)
        return E_INVALIDARG;
    *hwnd = strip_;
    // A null strip is reported to the band as failure, not as a null parent.
    return strip_ ? S_OK : E_FAIL;
}

HRESULT BandSite::OnFocusChangeIS(IUnknown* band, BOOL focus)
{
    (void)band, (void)focus;
    return S_OK;
}

bool BandSite::HasBand(const CLSID& clsid) const
{
    return std::any_of(bands_.begin(), bands_.end(), [&](const Band& b) { return b.clsid == clsid; });
}

// A band already in the list is only shown again; otherwise each failure returns false before
// anything is added, so bands_ holds only bands whose window was obtained.
bool BandSite::ShowBand(const CLSID& clsid)
{
    for (Band& b : bands_)
        if (b.clsid == clsid) {
            b.visible = true;
            b.band->ShowDW(TRUE);
            return true;
        }
    ComPtr<IObjectWithSite> object;
    if (CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IObjectWithSite, object.PutVoid()) != S_OK)
        return false;
    Band band{clsid, {}, nullptr, 0, true};
    // The site is set before the IDeskBand query; when either step fails the site is taken back,
    // so the object keeps no pointer to this site.
    if (object->SetSite(static_cast<IServiceProvider*>(this)) != S_OK || object.As(IID_IDeskBand, band.band) != S_OK) {
        object->SetSite(nullptr);
        return false;
    }
    DESKBANDINFO info{};
    info.dwMask = DBIM_MINSIZE | DBIM_MAXSIZE | DBIM_INTEGRAL | DBIM_ACTUAL | DBIM_TITLE | DBIM_MODEFLAGS | DBIM_BKCOLOR;
    // The band's identifier is its index in the strip, which is the count of bands before it.
    band.band->GetBandInfo(static_cast<DWORD>(bands_.size()), kViewMode, &info);
    // The height is the larger of the minimum and the actual height; for example, ptMinSize.y 22
    // and ptActual.y 28 give 28. If the band clears DBIM_ACTUAL, only the minimum counts.
    band.height = std::max<int>(info.ptMinSize.y, (info.dwMask & DBIM_ACTUAL) ? info.ptActual.y : 0);
    if (band.band->GetWindow(&band.window) != S_OK || !band.window) {
        object->SetSite(nullptr);
        return false;
    }
    // The band's window joins the strip wherever the band made it, as a rebar takes it in.
    SetParent(band.window, strip_);
    band.band->ShowDW(TRUE);
    bands_.push_back(std::move(band));
    return true;
}

// Hidden bands stay in bands_, so a later ShowBand finds them and only calls ShowDW, and Layout
// skips them.
void BandSite::HideBand(const CLSID& clsid)
{
    for (Band& b : bands_)
        if (b.clsid == clsid) {
            b.visible = false;
            b.band->CloseDW(0);
        }
}

void BandSite::CloseAll()
{
    for (Band& b : bands_) {
        // frame_ is cleared only after every band is closed, so service queries made while the
        // bands close still reach the browser.
        b.band->CloseDW(0);
        ComPtr<IObjectWithSite> object;
        if (b.band.As(IID_IObjectWithSite, object) == S_OK)
            object->SetSite(nullptr);
    }
    bands_.clear();
    frame_ = nullptr;
}

// Returns the total height used, which is 0 when no band is visible, so the strip collapses.
int BandSite::Layout(int width)
{
    int y = 0;
    for (const Band& b : bands_) {
        if (!b.visible)
            continue;
        MoveWindow(b.window, 0, y + kRowPadding, width, b.height, TRUE);
        y += b.height + 2 * kRowPadding;
    }
    return y;
}

// Only the first visible band whose HasFocusIO returns S_OK is asked; its answer decides, and no
// later band is tried.
bool BandSite::TranslateAccelerator(MSG* msg)
{
    for (const Band& b : bands_) {
        if (!b.visible)
            continue;
        ComPtr<IInputObject> input;
        if (b.band.As(IID_IInputObject, input) != S_OK || input->HasFocusIO() != S_OK)
            continue;
        return input->TranslateAcceleratorIO(msg) == S_OK;
    }
    return false;
}

} // namespace browser
