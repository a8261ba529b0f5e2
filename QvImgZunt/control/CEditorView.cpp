#include <QvImgZunt/control/CEditorView.h>

#include <QvImgZunt/document/CClipart.h>
#include <QvImgZunt/document/CImageDocument.h>
#include <QvImgZunt/document/CQvBalloonItem.h>
#include <QvImgZunt/document/CTextBox.h>
#include <QvImgZunt/document/EditCommands.h>

#include <platform/user/User.h>

using namespace win;

CEditorView::CEditorView(CImagePoolUI* pool) : canvas_(&palette_, pool) {}

// The canvas window goes before the palette's frames its documents may still point at.
CEditorView::~CEditorView()
{
    if (canvas_.m_hWnd)
        canvas_.DestroyWindow();
}

void CEditorView::Attach(HWND window, const RECT& canvas, int mode, const std::string& sign, const StampSettings& stamp)
{
    rect_ = canvas;
    if (!window) {
        if (canvas_.m_hWnd)
            canvas_.DestroyWindow();
        return;
    }
    if (!canvas_.m_hWnd)
        canvas_.Create(window, canvas);
    if (!HasPalette())
        palette_.Create(window, &canvas_, mode, sign, stamp);
}

ComponentPtr CEditorView::InsertSticker(const char* name, int kind)
{
    CImageDocument* document = Document();
    if (!document)
        return nullptr;
    const POINT at = document->NextInsertPosition();
    auto sticker = std::make_shared<CClipart>();
    if (!sticker->Create(name, {at.x, at.y, at.x + 100, at.y + 100}, kind))
        return nullptr;
    document->Execute(std::make_unique<CAddComponentCmd>(*document, sticker));
    return sticker;
}

ComponentPtr CEditorView::InsertBalloon(const char* name, int tail, const std::string& text, const CharFormat& format)
{
    CImageDocument* document = Document();
    if (!document || !FindBalloonShape(name))
        return nullptr;
    const POINT at = document->NextInsertPosition();
    RECT area{at.x, at.y, 0, 0};
    GetBalloonTextRect(name, area);
    auto box = std::make_shared<CTextBox>(area, format, false, canvas_.MakeBoxText(false, area));
    box->SetBalloon(std::make_unique<CQvBalloonItem>(name, tail, 255));
    box->SetText(text);
    document->Execute(std::make_unique<CAddComponentCmd>(*document, box));
    return box;
}

ComponentPtr CEditorView::InsertTextBox(const std::string& text, const CharFormat& format)
{
    CImageDocument* document = Document();
    if (!document)
        return nullptr;
    const POINT at = document->NextInsertPosition();
    const RECT area{at.x, at.y, at.x + 110, at.y + 40};
    auto box = std::make_shared<CTextBox>(area, format, false, canvas_.MakeBoxText(false, area));
    box->SetText(text);
    if (canvas_.m_hWnd) {
        HDC dc = GetDC(canvas_.m_hWnd);
        box->RequestResize(dc);
        ReleaseDC(canvas_.m_hWnd, dc);
    }
    document->Execute(std::make_unique<CAddComponentCmd>(*document, box));
    return box;
}
