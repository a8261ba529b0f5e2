#include <QvImgZunt/control/CEditorView.h>

#include <QvImgZunt/document/CImageDocument.h>
#include <QvImgZunt/imaging/ImageBlend.h>

#include <platform/gdi/Gdi.h>
#include <platform/user/User.h>

using namespace win;

CEditorView::CEditorView()
{
    for (int n = 1; n <= 8; n++)
        frames_.push_back(MakeFrame(n));
}

void CEditorView::SetDocument(CImageDocument* document)
{
    document_ = document;
    selected_ = nullptr;
    Invalidate(true);
}

void CEditorView::Repaint(bool) { Invalidate(true); }

void CEditorView::Invalidate(bool erase)
{
    if (window_)
        InvalidateRect(window_, &canvas_, erase ? TRUE : FALSE);
}

void CEditorView::Beep() { MessageBeep(0); }

POINT CEditorView::DocumentOrigin(const CImageDocument& document)
{
    const RECT r = const_cast<CImageDocument&>(document).Image().GetCenteredRect(canvas_.right - canvas_.left,
                                                                                  canvas_.bottom - canvas_.top, 0);
    return {r.left, r.top};
}

void CEditorView::Paint(HDC dc)
{
    const RECT& c = canvas_;
    HBRUSH back = CreateSolidBrush(RGB(250, 250, 252));
    FillRect(dc, &c, back);
    DeleteObject(back);
    if (!document_)
        return;
    const POINT o = DocumentOrigin(*document_);
    const int x = c.left + o.x, y = c.top + o.y;
    const ImageSurface& display = document_->Image().Display();
    const int w = std::min<int>(display.Width(), c.right - c.left), h = std::min<int>(display.Height(), c.bottom - c.top);
    BitBlt(dc, x, y, w, h, display.DC(), 0, 0, SRCCOPY);
    BlendBlt(dc, x, y, w, h, document_->Paint().Surface().DC(), 0, 0, BLEND_SOURCE_ALPHA, 255);
    for (const ComponentPtr& component : document_->Components()) {
        component->DrawContent(dc, {x, y});
        component->DrawFrame(dc, {x, y});
    }
}
