// The composite of one picture or of the merged sheet, as the output files take it.

#include <QvImgZunt/canvas/CCanvas.h>
#include <QvImgZunt/canvas/CanvasGeometry.h>
#include <QvImgZunt/document/CImageDocument.h>
#include <QvImgZunt/document/CTextBox.h>

#include <sys/stat.h>

using namespace win;
using namespace canvas_geometry;

// A negative index composes the whole sheet on white, shifted so the composition rectangle's
// top-left corner is at 0,0. For example, c (-10,0,500,300) gives a 510x300 surface, with a
// picture at origin (0,0) drawn at (10,0). An empty rectangle or a failed surface gives nullptr.
std::unique_ptr<ImageSurface> CCanvas::RenderComposite(int index)
{
    auto surface = std::make_unique<ImageSurface>(m_hWnd);
    if (index < 0) {
        const RECT c = GetCompositionRect();
        if (Empty(c) || surface->CreateFilled(0x00FFFFFF, c.right - c.left, c.bottom - c.top) != 0)
            return nullptr;
        HDC dc = surface->DC();
        const RECT all{0, 0, c.right - c.left, c.bottom - c.top};
        DrawCompositionBackground(dc, all, false);
        for (int i = 0; i < DocumentCount(); i++)
            if (CImageDocument* d = DocumentAt(i))
                ComposeDocument(dc, *d, {d->Origin().x - c.left, d->Origin().y - c.top}, true);
        // The frame and the shared stamp are drawn after all pictures, so they lie on top. The
        // stamp uses DrawText, as output text boxes do.
        DrawFrameAround(dc, palette_ ? palette_->GetSelectedFrame() : nullptr, all, {0, 0});
        if (shared_stamp_)
            shared_stamp_->DrawText(dc, {-c.left, -c.top});
        return surface;
    }
    CImageDocument* d = DocumentAt(index);
    if (!d || surface->CreateFilled(0x00FFFFFF, d->GetImageWidth(), d->GetImageHeight()) != 0)
        return nullptr;
    // A single picture is composed at 0,0 on white at its own image size.
    ComposeDocument(surface->DC(), *d, {0, 0}, true);
    return surface;
}

// A null document saves the whole sheet. A pooled document is rendered by its index, and any other
// document is composed directly. Width and height are written before saving. file_size stays 0
// unless the JPEG was saved and stat succeeded.
bool CCanvas::SaveImage(CImageDocument* document, const std::string& path, int quality, int* width, int* height,
                        long* file_size)
{
    if (file_size)
        *file_size = 0;
    std::unique_ptr<ImageSurface> surface;
    if (!document) {
        surface = RenderComposite(-1);
    } else {
        for (int i = 0; i < DocumentCount() && !surface; i++)
            if (DocumentAt(i) == document)
                surface = RenderComposite(i);
        if (!surface) {
            surface = std::make_unique<ImageSurface>(m_hWnd);
            if (surface->CreateFilled(0x00FFFFFF, document->GetImageWidth(), document->GetImageHeight()) != 0)
                return false;
            ComposeDocument(surface->DC(), *document, {0, 0}, true);
        }
    }
    if (!surface)
        return false;
    if (width)
        *width = surface->Width();
    if (height)
        *height = surface->Height();
    const bool saved = surface->SaveJpeg(path.c_str(), quality);
    if (saved && file_size) {
        struct stat st {};
        if (stat(path.c_str(), &st) == 0)
            *file_size = static_cast<long>(st.st_size);
    }
    return saved;
}
