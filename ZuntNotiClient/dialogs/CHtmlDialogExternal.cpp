/*
 * Builds the dispatch table behind a dialog's window.external: nine entries, each with a numeric
 * id and a name, whose lambdas read their arguments through DispatchCall, return the failing
 * HRESULT when one is missing or does not convert, and otherwise pass the values to the matching
 * Page method of the dialog. Calls made after Detach succeed without doing anything. ShinGiRu does
 * its work here instead: it walks a collection the page passes in and sets chosen event-handler
 * properties of each element to null.
 */
#include "CHtmlDialogExternal.h"

#include "CMyHtmlDialog.h"

#include <platform/base/Text.h>

#include <vector>

using namespace win;

namespace {

using Call = DispatchCall;
using Ext = CHtmlDialogExternal;

// Reads the arguments an entry needs; the call fails (and the page hears of it) when one is
// missing or does not convert.
HRESULT Texts(Call& call, std::string* a, std::string* b = nullptr)
{
    // Argument 0 is read first. Argument 1 is read only when b is given, so OpenNewWindow looks at
    // one argument and ignores any others.
    if (HRESULT hr = call.GetUtf8(0, *a); FAILED(hr))
        return hr;
    return b ? call.GetUtf8(1, *b) : S_OK;
}

// The handlers ShinGiRu takes from every element, then those of the element's own kind. The
// key handlers a page needs for typing (onkeypress) and its selection guard (onselectstart) stay.
constexpr const char16_t* kElementHandlers[] = {
    u"onafterupdate", u"onbeforeupdate", u"onclick", u"ondataavailable", u"ondatasetchanged",
    u"ondatasetcomplete", u"ondblclick", u"ondragstart", u"onerrorupdate", u"onfilterchange",
    u"onhelp", u"onkeydown", u"onkeyup", u"onmousedown", u"onmousemove",
    u"onmouseout", u"onmouseover", u"onmouseup", u"onrowenter", u"onrowexit",
    // the second element interface's
    u"onbeforecopy", u"onbeforecut", u"onbeforeeditfocus", u"onbeforepaste", u"onblur",
    u"oncellchange", u"oncontextmenu", u"oncopy", u"oncut", u"ondrag",
    u"ondragend", u"ondragenter", u"ondragleave", u"ondragover", u"ondrop",
    u"onfocus", u"onlosecapture", u"onpaste", u"onpropertychange", u"onreadystatechange",
    u"onresize", u"onrowsdelete", u"onrowsinserted", u"onscroll",
};
// Pairs a tag name with the handlers that only elements of that tag carry.
struct KindHandlers {
    const char16_t* tag;
    std::vector<const char16_t*> handlers;
};
const KindHandlers kKindHandlers[] = {
    {u"FORM", {u"onsubmit"}},
    {u"SELECT", {u"onchange"}},
    {u"BODY", {u"onbeforeunload", u"onload", u"onselect", u"onunload"}},
    {u"IMG", {u"onload"}},
};

// The put's result is ignored, so a handler an element does not expose is simply skipped.
void SetNull(IDispatch* element, const char16_t* name)
{
    Variant null;
    null.vt = VT_NULL;
    DispatchByName(element, name, DISPATCH_PROPERTYPUT, &null, 1, nullptr);
}

void StripHandlers(IDispatch* element)
{
    for (const char16_t* name : kElementHandlers)
        SetNull(element, name);
    Variant tag;
    std::u16string text;
    // When the tag cannot be read or turned into text, only the common handlers above have been
    // cleared.
    if (FAILED(DispatchByName(element, u"tagName", DISPATCH_PROPERTYGET, nullptr, 0, &tag)) || !tag.ToText(text))
        return;
    // The tag comparison ignores case. A BODY element loses four more handlers, while a tag not in
    // the table loses none.
    for (const KindHandlers& kind : kKindHandlers)
        if (EqualsNoCase(text, kind.tag))
            for (const char16_t* name : kind.handlers)
                SetNull(element, name);
}

// Anything without a length is not a collection and is left alone, as is an item that is not
// an element.
void StripCollection(IDispatch* collection)
{
    Variant length;
    LONG count = 0;
    // A length of zero or below leaves the loop below with nothing to do.
    if (!collection || FAILED(DispatchByName(collection, u"length", DISPATCH_PROPERTYGET, nullptr, 0, &length)) ||
        !length.ToLong(count))
        return;
    for (LONG i = 0; i < count; ++i) {
        Variant index(i), item;
        // The item is requested as either a method or a property getter. Only non-null VT_DISPATCH
        // results are treated as elements.
        if (SUCCEEDED(DispatchByName(collection, u"item", DISPATCH_METHOD | DISPATCH_PROPERTYGET, &index, 1, &item)) &&
            item.vt == VT_DISPATCH && item.pdispVal)
            StripHandlers(item.pdispVal);
    }
}

// Reads arguments 0 and 1 in that order and stops at the first failure, leaving the second value
// untouched.
HRESULT Longs(Call& call, LONG* a, LONG* b)
{
    if (HRESULT hr = call.GetLong(0, *a); FAILED(hr))
        return hr;
    return call.GetLong(1, *b);
}

} // namespace

const DispatchTable<Ext>& CHtmlDialogExternal::Table()
{
    // As a function-local static, the table is built once, on the first call, and the same table
    // is returned afterwards.
    static const DispatchTable<Ext> table{{
        {1, u"Init", DISPATCH_METHOD,
         [](Ext& e, Call&) {
             // After Detach m_dialog is null, so the page's call still returns S_OK but reaches
             // nothing.
             if (e.m_dialog)
                 e.m_dialog->PageInit();
             return S_OK;
         }},
        {2, u"ShinGiRu", DISPATCH_METHOD,
         [](Ext&, Call& call) {
             // Missing or non-object arguments are not errors here: the call returns S_OK whatever
             // it was given.
             const VARIANT* arg = call.Count() > 0 ? call.Arg(0) : nullptr;
             if (arg && arg->vt == VT_DISPATCH)
                 StripCollection(arg->pdispVal);
             return S_OK;
         }},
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
             // The number comes first and the text second, so this entry reads them itself rather
             // than through Texts. The dialog is called only after both convert.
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
             // Arguments 0 and 1 are numbers and argument 2 is text. A failure on any of them
             // returns before the dialog is called.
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
             // A width or height that fails to convert ends the call before any resize. Range
             // checks are left to the dialog's ResizeClient.
             if (HRESULT hr = Longs(call, &w, &h); FAILED(hr))
                 return hr;
             if (e.m_dialog)
                 e.m_dialog->PageResizeWindow(w, h);
             return S_OK;
         }},
    }};
    return table;
}
