/*
 * DoModal parses the markup inertly and takes the first BODY's IMG elements. Each image whose
 * outer markup matches a scrap item gets that item's file as its src and the LocalFile mark. The
 * rewritten body then replaces m_markup. Any failure to parse or query returns 0 and leaves
 * m_markup unchanged.
 */
#include "CScrapHtmlDlg.h"
#include <algorithm>

using namespace win;

namespace zunt {

int CScrapHtmlDlg::DoModal()
{
    HtmlElement root;
    std::vector<HtmlElement> bodies, images;
    if (m_document.ParseInert(m_markup, &root) != S_OK || root.IsNull() || root.QueryAll("body", &bodies) != S_OK ||
        bodies.empty() || bodies[0].QueryAll("img", &images) != S_OK)
        return 0;
    for (const HtmlElement& image : images) {
        std::string outer;
        std::optional<std::string> source;
        // An image whose markup cannot be read is left as it is.
        if (image.OuterHtml(&outer) != S_OK)
            continue;
        image.GetAttribute("src", &source);
        // Matching is by exact outer markup, and the first matching item wins. Unmatched images
        // keep their source.
        const auto entry = std::find_if(m_images.begin(), m_images.end(), [&](const CScrapItem& item) { return item.markup == outer; });
        if (entry == m_images.end())
            continue;
        // The service's placeholder picture swaps itself for the real one on load: not here.
        if (source && !m_defaultBlogPicture.empty() && *source == m_defaultBlogPicture)
            image.RemoveAttribute("onload");
        image.SetAttribute("src", entry->file);
        image.SetAttribute("LocalFile", "yes");
    }
    std::string rewritten;
    if (bodies[0].OuterHtml(&rewritten) != S_OK)
        return 0;
    // Only the BODY element's markup is kept, so anything outside the body is dropped.
    m_markup = std::move(rewritten);
    return 1;
}

} // namespace zunt
