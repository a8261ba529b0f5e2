/*
 * Creates property pages for the class factory, giving the base the live-page counter.
 */
#include <ZuntThumbnail/CZuntThumbnailPropPage.h>

#include <new>

namespace zunt {
using namespace win;

CZuntThumbnailPropPage::CZuntThumbnailPropPage()
    : OlePropertyPage(kPropPageCaption, kPropPageDialogUnits, kPropPageText, &live_)
{
}

HRESULT CZuntThumbnailPropPage::Create(REFIID iid, void** object)
{
    auto* page = new (std::nothrow) CZuntThumbnailPropPage;
    if (!page)
        return E_OUTOFMEMORY;
    HRESULT hr = page->QueryInterface(iid, object);
    // Drops the creation reference; the interface returned, if any, keeps the page.
    page->Release();
    return hr;
}

} // namespace zunt
