/*
 * Builds white-backed images of the pool's documents for output, either one per document or one
 * merged sheet when the index is kMerged. Compose checks the index through PictureSize, makes a
 * white surface of the picture's size and hands it to DrawDocument. DrawDocument layers the
 * displayed image, the paint overlay and the components. ComposeMerged sizes a single sheet from
 * every document's image rectangle and draws each document at its origin. The pool is only read;
 * the `out` surface is filled only when the call succeeds.
 */
#include <QvImgZunt/output/CDocumentComposite.h>

#include <QvImgZunt/document/CImageDocument.h>
#include <QvImgZunt/imaging/ImageBlend.h>
#include <QvImgZunt/pool/CImagePoolUI.h>

#include <platform/gdi/Gdi.h>

#include <algorithm>

using namespace win;

namespace {

// Fill colour of every surface made here, so any area not covered by a picture comes out white.
constexpr DWORD kWhite = 0xFFFFFFFF;

} // namespace

int CDocumentComposite::PictureCount() const { return pool_.GetCount(); }

SIZE CDocumentComposite::PictureSize(int index) const
{
    // An index outside the pool's range, or a slot without a document, gives {0, 0}, and Compose
    // then refuses to build a surface.
    CImageDocument* document = index >= 0 && index < pool_.GetCount() ? pool_.GetDocument(index) : nullptr;
    if (!document)
        return {0, 0};
    return {document->GetImageWidth(), document->GetImageHeight()};
}

// Components keep their places relative to the document's origin (the merged sheet moves them
// with it), so they are drawn shifted back by that origin.
void CDocumentComposite::DrawDocument(CImageDocument& document, HDC dc, POINT at)
{
    const ImageSurface& display = document.Image().Display();
    // The displayed image is copied opaquely first. The paint layer is then blended by its own
    // per-pixel alpha at full constant opacity, so unpainted pixels leave the image showing.
    BitBlt(dc, at.x, at.y, display.Width(), display.Height(), display.DC(), 0, 0, SRCCOPY);
    BlendBlt(dc, at.x, at.y, display.Width(), display.Height(), document.Paint().Surface().DC(), 0, 0,
             BLEND_SOURCE_ALPHA, 255);
    const POINT origin = document.Origin();
    for (const ComponentPtr& component : document.Components())
        component->DrawContent(dc, {at.x - origin.x, at.y - origin.y});
}

bool CDocumentComposite::Compose(int index, ImageSurface& out)
{
    if (index == kMerged)
        return ComposeMerged(out);
    const SIZE size = PictureSize(index);
    // CreateFilled returns nonzero on failure. A zero or negative size is rejected before anything
    // is allocated.
    if (size.cx <= 0 || size.cy <= 0 || out.CreateFilled(kWhite, size.cx, size.cy) != 0)
        return false;
    DrawDocument(*pool_.GetDocument(index), out.DC(), {0, 0});
    return true;
}

// The sheet reaches as far right and down as its pictures do.
bool CDocumentComposite::ComposeMerged(ImageSurface& out)
{
    int width = 0, height = 0;
    for (int i = 0; i < pool_.GetCount(); i++)
        if (CImageDocument* document = pool_.GetDocument(i)) {
            const RECT r = document->GetImageRect();
            // Only right and bottom are used, so the sheet always starts at (0, 0). For example,
            // images at (0,0)-(100,80) and (50,60)-(200,120) give a 200x120 sheet.
            width = std::max<int>(width, r.right);
            height = std::max<int>(height, r.bottom);
        }
    if (width <= 0 || height <= 0 || out.CreateFilled(kWhite, width, height) != 0)
        return false;
    for (int i = 0; i < pool_.GetCount(); i++)
        if (CImageDocument* document = pool_.GetDocument(i))
            DrawDocument(*document, out.DC(), document->Origin());
    return true;
}
