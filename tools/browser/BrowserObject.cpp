/*
 * Implements the browser object that loaded helpers and bands hold. Its IWebBrowser2 calls turn
 * VARIANT and BSTR arguments into UTF-8 strings and pass them to the owning frame or to the
 * frame's page. IBrowserPage lets objects register event sinks, and the frame's page events reach
 * those sinks through the Fire methods. Every call that needs the frame checks frame_ first and
 * answers E_FAIL once Detach has cleared it. Reference counting is the object's own: it starts at
 * one and the object deletes itself when Release brings the count to zero.
 */
#include "BrowserObject.h"

#include "BrowserFrame.h"

#include <platform/com/SafeArray.h>

#include <algorithm>
#include <string>

using namespace win;

namespace browser {

namespace {

// Any variant that is not a non-null BSTR reads as empty text, which callers treat as no value;
// the length comes from SysStringLen rather than a terminator, so embedded null characters are
// kept.
std::string Text(const VARIANT* v)
{
    if (!v || v->vt != VT_BSTR || !v->bstrVal)
        return {};
    return Bstr(std::u16string_view(v->bstrVal, SysStringLen(v->bstrVal))).Utf8();
}

// The bytes of a post: VT_ARRAY | VT_UI1, possibly by reference to a variant that holds it.
bool PostBytes(const VARIANT* v, std::string* bytes)
{
    // A post passed by reference is followed one level to the variant it points at.
    if (v && v->vt == (VT_BYREF | VT_VARIANT))
        v = v->pvarVal;
    // No post at all, an empty variant or an omitted optional argument (VT_ERROR) counts as
    // success with no bytes, so a navigation without a body goes ahead.
    if (!v || v->vt == VT_EMPTY || v->vt == VT_ERROR)
        return true;
    if (v->vt != (VT_ARRAY | VT_UI1) || !v->parray)
        return false;
    void* data = nullptr;
    if (SafeArrayAccessData(v->parray, &data) != S_OK)
        return false;
    // Only the first dimension's element count is read, so the array is taken as a flat run of
    // bytes; they are copied out before the array is unlocked.
    bytes->assign(static_cast<const char*>(data), v->parray->rgsabound[0].cElements);
    SafeArrayUnaccessData(v->parray);
    return true;
}

// IE's headers end each line with CRLF; the control takes lines joined by CRLF.
std::string Headers(const VARIANT* v)
{
    // For example "Accept: x\r\nReferer: y\r\n" loses only its final CRLF, so the separators
    // between lines remain.
    std::string text = Text(v);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    return text;
}

// The caller owns the BSTR written to out; a null out pointer gives E_POINTER and nothing is
// allocated.
HRESULT OutText(const std::string& text, BSTR* out)
{
    if (!out)
        return E_POINTER;
    *out = Bstr::FromUtf8(text).Detach();
    return S_OK;
}

} // namespace

HRESULT BrowserObject::QueryInterface(REFIID iid, void** object)
{
    if (!object)
        return E_POINTER;
    // IUnknown and IWebBrowserApp are answered with the IWebBrowser2 base, so all three give the
    // same pointer and identity comparisons through IUnknown hold.
    if (iid == IID_IUnknown || iid == IID_IWebBrowser2 || iid == IID_IWebBrowserApp)
        *object = static_cast<IWebBrowser2*>(this);
    else if (iid == IID_IServiceProvider)
        *object = static_cast<IServiceProvider*>(this);
    else if (iid == IID_IBrowserPage)
        *object = static_cast<IBrowserPage*>(this);
    else {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    // Every successful lookup adds a reference for the caller.
    AddRef();
    return S_OK;
}

ULONG BrowserObject::Release()
{
    // The count is copied to a local before the possible delete, so the return value never reads a
    // freed member.
    const ULONG left = --refs_;
    if (left == 0)
        delete this;
    return left;
}

HRESULT BrowserObject::QueryService(REFGUID service, REFIID iid, void** object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    // Only SID_SWebBrowserApp is served; the interface is then looked up as QueryInterface would,
    // so asking for IWebBrowser2 through the service gives this object.
    if (service != SID_SWebBrowserApp)
        return E_NOINTERFACE;
    return QueryInterface(iid, object);
}

HRESULT BrowserObject::Navigate(BSTR url, VARIANT* flags, VARIANT* target, VARIANT* post, VARIANT* headers)
{
    // The BSTR is wrapped, not copied, and the variant is never cleared, so url stays owned by the
    // caller.
    VARIANT address;
    address.vt = VT_BSTR;
    address.bstrVal = url;
    return Navigate2(&address, flags, target, post, headers);
}

// Flags and target are ignored and navigation goes to this frame's page; an empty or non-text url,
// or a post that is neither absent nor a byte array, gives E_INVALIDARG before the frame is asked.
HRESULT BrowserObject::Navigate2(VARIANT* url, VARIANT*, VARIANT*, VARIANT* post, VARIANT* headers)
{
    if (!frame_)
        return E_FAIL;
    const std::string address = Text(url);
    std::string bytes;
    if (address.empty() || !PostBytes(post, &bytes))
        return E_INVALIDARG;
    return frame_->Navigate(address, bytes, Headers(headers));
}

HRESULT BrowserObject::GoBack() { return frame_ ? frame_->Page()->GoBack() : E_FAIL; }
HRESULT BrowserObject::GoForward() { return frame_ ? frame_->Page()->GoForward() : E_FAIL; }
HRESULT BrowserObject::Refresh() { return frame_ ? frame_->Page()->Refresh() : E_FAIL; }

HRESULT BrowserObject::get_HWND(SHANDLE_PTR* hwnd)
{
    if (!hwnd)
        return E_POINTER;
    *hwnd = frame_ ? reinterpret_cast<SHANDLE_PTR>(frame_->m_hWnd) : 0;
    // Once detached, the handle is still written, as zero, so the caller never reads an unset
    // value.
    return frame_ ? S_OK : E_FAIL;
}

HRESULT BrowserObject::get_LocationURL(BSTR* url) { return frame_ ? OutText(frame_->Page()->LocationURL(), url) : E_FAIL; }
HRESULT BrowserObject::get_LocationName(BSTR* name) { return frame_ ? OutText(frame_->Page()->LocationName(), name) : E_FAIL; }

HRESULT BrowserObject::ShowBrowserBar(VARIANT* clsid, VARIANT* show, VARIANT*)
{
    if (!frame_)
        return E_FAIL;
    // The class id arrives as text; anything that does not parse as a GUID is rejected.
    const auto band = GuidFromString(Text(clsid));
    if (!band)
        return E_INVALIDARG;
    // The band is shown unless a boolean false is given: a missing argument, or one of another
    // type, shows it.
    const bool visible = !show || show->vt != VT_BOOL || show->boolVal != VARIANT_FALSE;
    return frame_->ShowBand(*band, visible);
}

HRESULT BrowserObject::GetPage(WebBrowser** page)
{
    if (!page)
        return E_POINTER;
    *page = frame_ ? frame_->Page() : nullptr;
    // After Detach the page is written as null and E_FAIL returned.
    return *page ? S_OK : E_FAIL;
}

HRESULT BrowserObject::Advise(IBrowserPageEvents* sink)
{
    if (!sink)
        return E_POINTER;
    // Advising the same sink twice keeps one entry, so it hears each event once; the sink is held
    // as a plain pointer and must unadvise before it goes.
    if (std::find(sinks_.begin(), sinks_.end(), sink) == sinks_.end())
        sinks_.push_back(sink);
    return S_OK;
}

HRESULT BrowserObject::Unadvise(IBrowserPageEvents* sink)
{
    const auto found = std::find(sinks_.begin(), sinks_.end(), sink);
    if (found == sinks_.end())
        return E_INVALIDARG;
    sinks_.erase(found);
    return S_OK;
}

// A sink may unadvise itself, or another, while it hears an event: each is looked up again.
void BrowserObject::FireBeforeNavigate2(const std::string& url, bool top_level)
{
    // The copy keeps this loop valid while callbacks erase from sinks_.
    const auto sinks = sinks_;
    for (IBrowserPageEvents* sink : sinks)
        if (std::find(sinks_.begin(), sinks_.end(), sink) != sinks_.end())
            sink->OnBeforeNavigate2(url, top_level);
}

void BrowserObject::FireDocumentComplete(const std::string& url, bool top_level)
{
    // Same copy-and-recheck walk as FireBeforeNavigate2.
    const auto sinks = sinks_;
    for (IBrowserPageEvents* sink : sinks)
        if (std::find(sinks_.begin(), sinks_.end(), sink) != sinks_.end())
            sink->OnDocumentComplete(url, top_level);
}

} // namespace browser
