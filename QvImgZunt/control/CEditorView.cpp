#include <QvImgZunt/control/CEditorView.h>

#include <QvImgZunt/document/CClipart.h>
#include <QvImgZunt/document/CImageDocument.h>
#include <QvImgZunt/document/CTextBox.h>
#include <QvImgZunt/document/EditCommands.h>
#include <QvImgZunt/imaging/ImageBlend.h>
#include <QvImgZunt/imaging/ImageSurface.h>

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

// Composed off screen: the blends need a section to draw into, and the member sees no flicker.
void CEditorView::Paint(HDC dc)
{
    const RECT& c = canvas_;
    ImageSurface sheet;
    if (sheet.CreateFilled(0xFFFAFAFC, c.right - c.left, c.bottom - c.top) != 0)
        return;
    if (document_) {
        const POINT o = DocumentOrigin(*document_);
        const ImageSurface& display = document_->Image().Display();
        BitBlt(sheet.DC(), o.x, o.y, display.Width(), display.Height(), display.DC(), 0, 0, SRCCOPY);
        BlendBlt(sheet.DC(), o.x, o.y, display.Width(), display.Height(), document_->Paint().Surface().DC(), 0, 0,
                 BLEND_SOURCE_ALPHA, 255);
        for (const ComponentPtr& component : document_->Components()) {
            component->DrawContent(sheet.DC(), o);
            component->DrawFrame(sheet.DC(), o);
        }
    }
    BitBlt(dc, c.left, c.top, sheet.Width(), sheet.Height(), sheet.DC(), 0, 0, SRCCOPY);
}

ComponentPtr CEditorView::InsertSticker(const char* name, int kind)
{
    if (!document_)
        return nullptr;
    const POINT at = document_->NextInsertPosition();
    auto sticker = std::make_shared<CClipart>();
    if (!sticker->Create(name, {at.x, at.y, at.x + 100, at.y + 100}, kind))
        return nullptr;
    document_->Execute(std::make_unique<CAddComponentCmd>(*document_, sticker));
    return sticker;
}

ComponentPtr CEditorView::InsertBalloon(const char* name, int tail, const std::string& text, const CharFormat& format)
{
    if (!document_ || !FindBalloonShape(name))
        return nullptr;
    const POINT at = document_->NextInsertPosition();
    RECT area{at.x, at.y, 0, 0};
    GetBalloonTextRect(name, area);
    auto box = std::make_shared<CTextBox>(area, format, false);
    box->SetBalloon(std::make_unique<CQvBalloonItem>(name, tail, 255));
    box->SetText(text);
    document_->Execute(std::make_unique<CAddComponentCmd>(*document_, box));
    return box;
}

ComponentPtr CEditorView::InsertTextBox(const std::string& text, const CharFormat& format)
{
    if (!document_)
        return nullptr;
    const POINT at = document_->NextInsertPosition();
    auto box = std::make_shared<CTextBox>(at.x, at.y, format, false);
    box->SetText(text);
    if (window_) {
        HDC dc = GetDC(window_);
        box->RequestResize(dc);
        ReleaseDC(window_, dc);
    }
    document_->Execute(std::make_unique<CAddComponentCmd>(*document_, box));
    return box;
}
