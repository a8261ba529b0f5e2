#include <QvImgZunt/control/CCanvasComposite.h>

#include <QvImgZunt/canvas/CCanvas.h>
#include <QvImgZunt/document/CImageDocument.h>
#include <QvImgZunt/pool/CImagePoolUI.h>

using namespace win;

int CCanvasComposite::PictureCount() const { return pool_.GetCount(); }

SIZE CCanvasComposite::PictureSize(int index) const
{
    CImageDocument* document = index >= 0 && index < pool_.GetCount() ? pool_.GetDocument(index) : nullptr;
    if (!document)
        return {0, 0};
    return {document->GetImageWidth(), document->GetImageHeight()};
}

// The canvas composes on transparent white; the files and movies take every pixel as opaque.
bool CCanvasComposite::Compose(int index, ImageSurface& out)
{
    if (index != kMerged && (index < 0 || index >= pool_.GetCount() || !pool_.GetDocument(index)))
        return false;
    std::unique_ptr<ImageSurface> surface = canvas_.RenderComposite(index);
    if (!surface || surface->IsEmpty())
        return false;
    out.Swap(*surface);
    for (int y = 0; y < out.Height(); y++) {
        DWORD* row = out.Row(y);
        for (int x = 0; x < out.Width(); x++)
            row[x] |= 0xFF000000u;
    }
    return true;
}
