#include "CZuntCaptureWnd.h"

#include "CScrapHtmlDlg.h"
#include "ClippingList.h"
#include "PictureFile.h"
#include "ScrapText.h"

#include <SnabberBand/band/BandSettings.h>
#include <SnabberBand/band/SnabberBandIds.h>

#include <platform/web/WebBrowser.h>
#include <platform/web/WebPicture.h>
#include <shared/channels/ZuntChannels.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>

using namespace win;

namespace zunt {

namespace {

constexpr const char* kDefaultBlogPicturePath = "/blog/imghttp/default.gif";

int NumberAttribute(const HtmlElement& element, const char* name)
{
    std::optional<std::string> value;
    if (element.GetAttribute(name, &value) != S_OK || !value)
        return 0;
    return std::atoi(value->c_str());
}

bool IsImage(const HtmlElement& element)
{
    std::string tag;
    element.TagName(&tag);
    return tag.size() == 3 && std::toupper(static_cast<unsigned char>(tag[0])) == 'I' &&
           std::toupper(static_cast<unsigned char>(tag[1])) == 'M' && std::toupper(static_cast<unsigned char>(tag[2])) == 'G';
}

// The service's placeholder picture, on its picture host (PictureBase, else the service's host).
std::string DefaultBlogPicture()
{
    std::string base = ReadString(HKEY_CURRENT_USER, kTivaroSettingsKey, "PictureBase").value_or("");
    if (base.empty())
        base = BandEndpoints::Load().serviceBase;
    return base + kDefaultBlogPicturePath;
}

} // namespace

std::string CZuntCaptureWnd::TitleOr(const HtmlDocument& document)
{
    std::string title;
    document.Title(&title);
    if (title.empty())
        HtmlDocument(Page()).Title(&title);
    return title;
}

bool CZuntCaptureWnd::FindTextSelection(HtmlDocument* document, HtmlSelection* selection)
{
    WebBrowser* page = Page();
    if (!page)
        return false;
    // The page's own document first, then its frames (nested ones too), then any frame that was
    // registered by name: the first one that holds a selection.
    std::vector<std::string> frames;
    for (const HtmlDocument::Frame& frame : HtmlDocument::Frames(page))
        frames.push_back(frame.top ? std::string() : frame.id);
    for (const auto& [name, frame] : m_frameRegistry)
        frames.push_back(frame);
    for (const std::string& frame : frames) {
        HtmlDocument candidate(page, frame);
        HtmlSelection found;
        if (candidate.Selection(&found) == S_OK && found.saved != 0 && !found.text.empty()) {
            *document = candidate;
            *selection = found;
            return true;
        }
    }
    return false;
}

void CZuntCaptureWnd::ScrapSelection()
{
    WebBrowser* page = Page();
    if (!page)
        return;
    HtmlDocument document(page);
    HtmlSelection selection;
    if (!FindTextSelection(&document, &selection)) {
        BeginCapture(kModeContent);
        return;
    }
    std::string title, address;
    document.Title(&title);
    document.Url(&address);
    if (IsClippingListedUrl(address)) {
        DeliverScrap(kScrapAddress, PageAddressCall(address, title), true);
        return;
    }
    std::vector<std::string> sheets;
    const std::string style = document.StyleSheets(&sheets) == S_OK ? StyleArgument(sheets) : std::string();
    DeliverScrap(kScrapContent, StyledContentCall(style, selection.html, address, title, ""), false);
}

void CZuntCaptureWnd::ScrapPageAddress(bool blog)
{
    WebBrowser* page = Page();
    if (!page)
        return;
    HtmlDocument top(page);
    std::string title, address;
    if (top.Url(&address) != S_OK)
        return;
    if (blog) {
        DeliverScrap(kScrapBlogAddress, BlogAddressCall(address), false);
        return;
    }
    top.Title(&title);
    DeliverScrap(kScrapAddress, PageAddressCall(address, title), false);
}

std::optional<std::string> CZuntCaptureWnd::MakeElementPicture(const HtmlElement& element)
{
    // The element's content rectangle, as its outline: inside the border, and the whole of what
    // it scrolls.
    WebBrowser* page = Page();
    RECT rect{};
    WebPicture picture;
    if (!page || !GetElementContentRect(element, &rect, true) || CaptureViewRect(page, rect, &picture) != S_OK)
        return std::nullopt;
    return SavePictureFile(picture, kElementJpegQuality);
}

// The outline must not be in the picture, nor the mini bar and the tips over the page.
void CZuntCaptureWnd::TakeOffOutline()
{
    ShowMiniSnabber(false);
    RECT outline = m_highlight;
    SetRectEmpty(&m_highlight);
    InvalidateServer(&outline);
}

void CZuntCaptureWnd::ScrapPickedPicture(const HitResult& hit)
{
    const HtmlDocument& document = *hit.document;
    const std::string title = TitleOr(document);
    std::string address;
    document.Url(&address);
    if (IsClippingListedUrl(address)) {
        EndCapture();
        DeliverScrap(kScrapAddress, PageAddressCall(address, title), true);
        return;
    }
    TakeOffOutline();
    // Nor the page's text selection: it is kept aside while the picture is made.
    HtmlDocument selected = document;
    HtmlSelection selection;
    const bool had_selection = FindTextSelection(&selected, &selection);
    if (had_selection)
        selected.EmptySelection();
    const auto path = MakeElementPicture(hit.element);
    if (had_selection)
        selected.RestoreSelection(selection);
    EndCapture();
    if (path)
        DeliverScrap(kScrapContent, PictureCall(ForwardSlashes(*path), address, title), false);
}

bool CZuntCaptureWnd::MakeContentPictures(const HtmlElement& element)
{
    std::vector<HtmlElement> images;
    if (element.QueryAll("img", &images) != S_OK)
        return false;
    for (const HtmlElement& image : images) {
        CScrapItem item;
        std::optional<std::string> source;
        image.GetAttribute("src", &source);
        item.source = source.value_or("");
        item.width = NumberAttribute(image, "width");
        item.height = NumberAttribute(image, "height");
        image.OuterHtml(&item.markup);
        const auto same = std::find_if(m_imageList.begin(), m_imageList.end(), [&](const CScrapItem& made) {
            return made.source == item.source && made.width == item.width && made.height == item.height;
        });
        if (same != m_imageList.end()) {
            item.file = same->file;
        } else {
            const auto path = MakeElementPicture(image);
            if (!path)
                continue; // that IMG keeps its page address
            item.file = LocalFileReference(*path);
        }
        m_imageList.push_back(std::move(item));
    }
    return true;
}

void CZuntCaptureWnd::ScrapPickedContent(const HitResult& hit)
{
    const HtmlDocument& document = *hit.document;
    std::vector<std::string> sheets;
    if (document.StyleSheets(&sheets) != S_OK) {
        EndCapture();
        return;
    }
    // A picked picture is scrapped as in picture mode.
    if (IsImage(hit.element)) {
        ScrapPickedPicture(hit);
        return;
    }
    std::string markup;
    hit.element.OuterHtml(&markup);
    markup = WrapTableMarkup(markup);
    const std::string style = StyleArgument(sheets);
    const std::string title = TitleOr(document);
    std::string address;
    document.Url(&address);
    TakeOffOutline();
    m_imageList.clear();
    MakeContentPictures(hit.element);
    EndCapture();
    std::vector<std::string> references;
    for (const CScrapItem& item : m_imageList)
        references.push_back(item.file);
    const std::string files = JoinFileReferences(references);
    if (!m_imageList.empty()) {
        CScrapHtmlDlg localiser(document, markup, m_imageList, DefaultBlogPicture());
        if (localiser.DoModal() == 1)
            markup = localiser.Markup();
    }
    m_imageList.clear();
    if (IsClippingListedUrl(address)) {
        DeliverScrap(kScrapAddress, PageAddressCall(address, title), true);
        return;
    }
    DeliverScrap(kScrapContent, StyledContentCall(style, markup, address, title, files), false);
}

} // namespace zunt
