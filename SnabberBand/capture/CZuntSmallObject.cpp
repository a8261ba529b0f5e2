/*
 * Implements a COM dispatch object whose one method hands a page's title, style, contents and
 * location to the notifier window as a scrap. Create builds the object with a reference count of
 * one, queries the requested interface and then drops its own reference, so the caller ends up
 * holding the only one. Table maps DISPID_ScrapContents onto ScrapContents: missing or null
 * arguments become empty text, and the script's result says whether the call gave S_OK.
 * ScrapContents looks up the notifier again before each send, because the window can disappear
 * between steps.
 */
#include "CZuntSmallObject.h"

#include "ClippingList.h"
#include "ScrapDelivery.h"
#include "ScrapText.h"

#include <SnabberBand/band/BandMessages.h>
#include <SnabberBand/band/SnabberBandIds.h>

#include <platform/base/Text.h>
#include <shared/channels/ZuntChannels.h>

#include <atomic>
#include <new>

using namespace win;

namespace zunt {

namespace {

// Counts objects constructed and not yet destroyed; LiveCount reads it.
std::atomic<long> g_live{0};

// A null or missing argument is an empty text.
std::string TextArgument(DispatchCall& call, UINT i)
{
    const VARIANT* v = call.Arg(i);
    if (!v || v->vt == VT_EMPTY || v->vt == VT_NULL || v->vt == VT_ERROR)
        return {};
    std::string text;
    // A value that cannot be read as text also gives empty text rather than failing the call.
    return call.GetUtf8(i, text) == S_OK ? text : std::string();
}

HWND Notifier() { return FindWindow(kNotifierWindowClass, nullptr); }

} // namespace

HRESULT CZuntSmallObject::Create(REFIID iid, void** object)
{
    // The nothrow form turns a failed allocation into E_OUTOFMEMORY instead of an exception.
    auto* made = new (std::nothrow) CZuntSmallObject;
    if (!made)
        return E_OUTOFMEMORY;
    const HRESULT hr = made->QueryInterface(iid, object);
    // Drops the construction reference. After a successful query the caller holds the only
    // reference; after E_NOINTERFACE the count reaches zero and the object deletes itself.
    made->Release();
    return hr;
}

long CZuntSmallObject::LiveCount() { return g_live; }
CZuntSmallObject::CZuntSmallObject() { ++g_live; }
CZuntSmallObject::~CZuntSmallObject() { --g_live; }

HRESULT CZuntSmallObject::QueryInterface(REFIID iid, void** object)
{
    if (!object)
        return E_POINTER;
    if (iid != IID_IUnknown && iid != IID_IDispatch && iid != DIID_IZuntSmallObject) {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    *object = static_cast<IDispatch*>(this);
    AddRef();
    return S_OK;
}

ULONG CZuntSmallObject::Release()
{
    const ULONG left = --m_refs;
    if (left == 0)
        delete this;
    return left;
}

HRESULT CZuntSmallObject::TypeInfo(ITypeInfo** info) { return SnabberBandLibTypeInfo(DIID_IZuntSmallObject, info); }

const DispatchTable<CZuntSmallObject>& CZuntSmallObject::Table()
{
    static const DispatchTable<CZuntSmallObject> table{{
        {DISPID_ScrapContents, DISPATCH_METHOD, [](CZuntSmallObject& self, DispatchCall& call) {
             const HRESULT hr = self.ScrapContents(TextArgument(call, 0), TextArgument(call, 1), TextArgument(call, 2),
                                                   TextArgument(call, 3));
             // The script gets true only for S_OK. S_FALSE, returned when the notifier is missing,
             // gives false.
             call.SetResult(Variant(hr == S_OK));
             return hr;
         }},
    }};
    return table;
}

HRESULT CZuntSmallObject::ScrapContents(const std::string& title, const std::string& style, const std::string& contents,
                                        const std::string& location)
{
    HWND notifier = Notifier();
    if (!notifier)
        return StartNotifierProgram(nullptr, "준트스내버", MB_ICONINFORMATION) ? S_OK : S_FALSE;
    // A zero answer to isLogin means no member is signed in; nothing is sent and the call still
    // returns S_OK.
    if (SendMessage(notifier, Wmz().isLogin, 0, 0) == 0)
        return S_OK; // the notifier shows itself for the sign-in; the member asks again
    // For a listed address only the page address goes out, followed by a posted alert, and the
    // contents are dropped.
    if (IsClippingListedUrl(location)) {
        if ((notifier = Notifier()) != nullptr) {
            SendScrap(notifier, nullptr, kScrapAddress, ToUtf16Lossy(PageAddressCall(location, title)));
            PostMessage(notifier, Wmz().showAlertMessage, 0, 0);
        }
        return S_OK;
    }
    // The page sends the style it wants: wrapped, also when empty, and not filtered.
    const std::string call = StyledContentCall("<STYLE>" + style + "</STYLE>", contents, location, title, "");
    if ((notifier = Notifier()) != nullptr)
        SendScrap(notifier, nullptr, kScrapContent, ToUtf16Lossy(call));
    return S_OK;
}

} // namespace zunt
