// The band object's COM surface: what GetBandInfo fills by its mask, the first layout on a line
// of its own, and SetSite's refusals.

#include <SnabberBand/band/CSnabberBandObject.h>
#include <SnabberBand/band/CZuntBHObject.h>
#include <SnabberBand/band/SnabberBandIds.h>

#include <platform/registry/Registry.h>

#include <tests/support/FreshSession.h>

#include <gtest/gtest.h>

using namespace win;
using namespace zunt;

namespace {

// A site that is no band site: it offers no service provider.
class BareSite final : public IUnknown {
public:
    // Only IUnknown is answered, so the band finds neither a service provider nor a browser
    // through this site.
    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        *object = iid == IID_IUnknown ? this : nullptr;
        return *object ? S_OK : E_NOINTERFACE;
    }
    // Fixed counts: the object lives on the stack and is never deleted through Release.
    ULONG AddRef() override { return 2; }
    ULONG Release() override { return 1; }
};

// A null DESKBANDINFO is refused with E_INVALIDARG. With only DBIM_ACTUAL asked, ptActual becomes
// 640 by 24 and ptMinSize keeps its 7. The loop asks for everything twice: the first answer
// carries DBIMF_BREAK and the second DBIMF_NORMAL, so the band starts a line of its own only once.
// Each answer clears DBIM_BKCOLOR from the mask, reports a minimum width of 62 and a maximum
// height of -1, and finally RunFirstTime is stored as 0.
TEST(BandObject, FillsOnlyWhatTheMaskAsksAndBreaksTheLineOnce)
{
    testsupport::SessionRoot();
    ComPtr<IDeskBand> band;
    ASSERT_EQ(CSnabberBandObject::Create(IID_IDeskBand, band.PutVoid()), S_OK);
    EXPECT_EQ(band->GetBandInfo(0, 0, nullptr), E_INVALIDARG);

    DESKBANDINFO info{};
    info.dwMask = DBIM_ACTUAL;
    info.ptMinSize = {7, 7};
    ASSERT_EQ(band->GetBandInfo(1, 0, &info), S_OK);
    EXPECT_EQ(info.ptActual.x, 640);
    EXPECT_EQ(info.ptActual.y, 24);
    EXPECT_EQ(info.ptMinSize.x, 7);

    for (DWORD expected : {DBIMF_BREAK, DBIMF_NORMAL}) {
        DESKBANDINFO all{};
        all.dwMask = DBIM_MINSIZE | DBIM_MAXSIZE | DBIM_MODEFLAGS | DBIM_BKCOLOR;
        ASSERT_EQ(band->GetBandInfo(1, 0, &all), S_OK);
        EXPECT_EQ(all.dwModeFlags, expected);
        EXPECT_EQ(all.dwMask & DBIM_BKCOLOR, 0u);
        EXPECT_EQ(all.ptMinSize.x, 62);
        EXPECT_EQ(all.ptMaxSize.y, -1);
    }
    // first starts at 1, so the 0 checked next can only come from the registry read.
    DWORD first = 1, size = sizeof first;
    ASSERT_EQ(SHGetValue(HKEY_CURRENT_USER, kToolbarSettingsKey, "RunFirstTime", nullptr, &first, &size), ERROR_SUCCESS);
    EXPECT_EQ(first, 0u);
}

// A null site is refused with E_INVALIDARG. A site without the browser gives E_FAIL, yet GetSite
// still returns it. GetWindow with a null out pointer gives E_INVALIDARG.
TEST(BandObject, RefusesANullSiteAndOneWithoutTheBrowser)
{
    ComPtr<IObjectWithSite> band;
    ASSERT_EQ(CSnabberBandObject::Create(IID_IObjectWithSite, band.PutVoid()), S_OK);
    BareSite site;
    EXPECT_EQ(band->SetSite(nullptr), E_INVALIDARG);
    EXPECT_EQ(band->SetSite(&site), E_FAIL);
    ComPtr<IUnknown> kept;
    EXPECT_EQ(band->GetSite(IID_IUnknown, kept.PutVoid()), S_OK); // the site is kept even so
    ComPtr<IOleWindow> window;
    ASSERT_EQ(band.As(IID_IOleWindow, window), S_OK);
    EXPECT_EQ(window->GetWindow(nullptr), E_INVALIDARG);
}

} // namespace

// The band and the helper object answer IDispatch and their own interface of the library, which
// has no members: every call finds none, and the type names the interface.
TEST(BandObject, BothObjectsAnswerTheirDispatchInterfaceOfTheLibrary)
{
    testsupport::SessionRoot();
    using Creator = HRESULT (*)(REFIID, void**);
    // Each factory is paired with the interface identifier of its own dispatch interface.
    const std::pair<Creator, IID> objects[] = {{&CSnabberBandObject::Create, IID_ISnabberBandObject},
                                               {&CZuntBHObject::Create, IID_IZuntBHObject}};
    // For each object, querying its own interface returns the very IDispatch pointer, and
    // IObjectWithSite is answered too. The type info's guid is that interface, with zero
    // functions. A lookup by name fails with DISP_E_UNKNOWNNAME, and Invoke of id 1 fails with
    // DISP_E_MEMBERNOTFOUND.
    for (const auto& [create, iid] : objects) {
        ComPtr<IDispatch> dispatch;
        ASSERT_EQ(create(IID_IDispatch, dispatch.PutVoid()), S_OK);
        ComPtr<IDispatch> own;
        ASSERT_EQ(dispatch.As(iid, own), S_OK);
        EXPECT_EQ(own.Get(), dispatch.Get());
        ComPtr<IObjectWithSite> primary;
        ASSERT_EQ(dispatch.As(IID_IObjectWithSite, primary), S_OK);

        ComPtr<ITypeInfo> type;
        ASSERT_EQ(dispatch->GetTypeInfo(0, LOCALE_USER_DEFAULT, type.Put()), S_OK);
        TYPEATTR* attr = nullptr;
        ASSERT_EQ(type->GetTypeAttr(&attr), S_OK);
        EXPECT_EQ(attr->guid, iid);
        EXPECT_EQ(attr->cFuncs, 0);
        // GetTypeAttr allocates attr, so it goes back through ReleaseTypeAttr before the next
        // object.
        type->ReleaseTypeAttr(attr);
        Variant result;
        EXPECT_EQ(DispatchByName(dispatch.Get(), u"Anything", DISPATCH_METHOD, nullptr, 0, &result), DISP_E_UNKNOWNNAME);
        DISPPARAMS none{nullptr, nullptr, 0, 0};
        EXPECT_EQ(dispatch->Invoke(1, GUID_NULL, 0, DISPATCH_METHOD, &none, &result, nullptr, nullptr),
                  DISP_E_MEMBERNOTFOUND);
    }
}
