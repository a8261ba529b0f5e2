#pragma once

// The image-localising step of a content scrap: the scrapped markup's IMG sources are pointed at
// the picture files made for them, so that the posting page takes the pictures from the
// member's disk. The markup is parsed into an inert document of the page's engine (no script
// runs, nothing is fetched), rewritten there and read back as the BODY element's markup.

#include "CZuntCaptureWnd.h"

#include <string>
#include <vector>

namespace zunt {

class CScrapHtmlDlg {
public:
    CScrapHtmlDlg(const win::HtmlDocument& document, std::string markup, std::vector<CScrapItem> images,
                  std::string default_blog_picture)
        : m_document(document), m_markup(std::move(markup)), m_images(std::move(images)),
          m_defaultBlogPicture(std::move(default_blog_picture))
    {
    }
    // 1 when Markup() now holds the rewritten markup; 0 when it could not be rewritten.
    int DoModal();
    const std::string& Markup() const { return m_markup; }

private:
    win::HtmlDocument m_document;
    std::string m_markup;
    std::vector<CScrapItem> m_images;
    std::string m_defaultBlogPicture;
};

} // namespace zunt
