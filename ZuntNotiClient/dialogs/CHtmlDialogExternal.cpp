#include "CHtmlDialogExternal.h"

#include "CMyHtmlDialog.h"

using namespace win;

namespace {

using Call = DispatchCall;
using Ext = CHtmlDialogExternal;

// Reads the arguments an entry needs; the call fails (and the page hears of it) when one is
// missing or does not convert.
HRESULT Texts(Call& call, std::string* a, std::string* b = nullptr)
{
    if (HRESULT hr = call.GetUtf8(0, *a); FAILED(hr))
        return hr;
    return b ? call.GetUtf8(1, *b) : S_OK;
}

HRESULT Longs(Call& call, LONG* a, LONG* b)
{
    if (HRESULT hr = call.GetLong(0, *a); FAILED(hr))
        return hr;
    return call.GetLong(1, *b);
}

} // namespace

HRESULT CHtmlDialogExternal::QueryInterface(REFIID iid, void** object)
{
    if (!object)
        return E_POINTER;
    if (iid != IID_IUnknown && iid != IID_IDispatch) {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    *object = static_cast<IDispatch*>(this);
    AddRef();
    return S_OK;
}

ULONG CHtmlDialogExternal::Release()
{
    const ULONG left = --m_refs;
    if (left == 0)
        delete this;
    return left;
}

const DispatchTable<Ext>& CHtmlDialogExternal::Table()
{
    static const DispatchTable<Ext> table{{
        {1, u"Init", DISPATCH_METHOD,
         [](Ext& e, Call&) {
             if (e.m_dialog)
                 e.m_dialog->PageInit();
             return S_OK;
         }},
        // Element collections do not cross the page bridge (single elements do), so no call
        // brings a collection here: every argument is "not a collection" and changes nothing.
        {2, u"ShinGiRu", DISPATCH_METHOD, [](Ext&, Call&) { return S_OK; }},
        {3, u"CloseWindow", DISPATCH_METHOD,
         [](Ext& e, Call&) {
             if (e.m_dialog)
                 e.m_dialog->PageCloseWindow();
             return S_OK;
         }},
        {4, u"OpenNewWindow", DISPATCH_METHOD,
         [](Ext& e, Call& call) {
             std::string address;
             if (HRESULT hr = Texts(call, &address); FAILED(hr))
                 return hr;
             if (e.m_dialog)
                 e.m_dialog->PageOpenNewWindow(address);
             return S_OK;
         }},
        {5, u"OpenPopupWindow", DISPATCH_METHOD,
         [](Ext& e, Call& call) {
             std::string id, name;
             if (HRESULT hr = Texts(call, &id, &name); FAILED(hr))
                 return hr;
             if (e.m_dialog)
                 e.m_dialog->PageOpenPopupWindow(id, name);
             return S_OK;
         }},
        {6, u"AddBoxItem", DISPATCH_METHOD,
         [](Ext& e, Call& call) {
             LONG box = 0;
             std::string name;
             if (HRESULT hr = call.GetLong(0, box); FAILED(hr))
                 return hr;
             if (HRESULT hr = call.GetUtf8(1, name); FAILED(hr))
                 return hr;
             if (e.m_dialog)
                 e.m_dialog->PageAddBoxItem(box, name);
             return S_OK;
         }},
        {7, u"OpenJoinForm", DISPATCH_METHOD,
         [](Ext& e, Call&) {
             if (e.m_dialog)
                 e.m_dialog->PageOpenJoinForm();
             return S_OK;
         }},
        {8, u"SetZuntInfo", DISPATCH_METHOD,
         [](Ext& e, Call& call) {
             LONG a = 0, b = 0;
             std::string text;
             if (HRESULT hr = Longs(call, &a, &b); FAILED(hr))
                 return hr;
             if (HRESULT hr = call.GetUtf8(2, text); FAILED(hr))
                 return hr;
             if (e.m_dialog)
                 e.m_dialog->PageSetZuntInfo(a, b, text);
             return S_OK;
         }},
        {9, u"ResizeWindow", DISPATCH_METHOD,
         [](Ext& e, Call& call) {
             LONG w = 0, h = 0;
             if (HRESULT hr = Longs(call, &w, &h); FAILED(hr))
                 return hr;
             if (e.m_dialog)
                 e.m_dialog->PageResizeWindow(w, h);
             return S_OK;
         }},
    }};
    return table;
}
