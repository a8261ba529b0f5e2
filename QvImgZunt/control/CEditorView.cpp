#include <QvImgZunt/control/CEditorView.h>

#include <QvImgZunt/document/CClipart.h>
#include <QvImgZunt/document/CImageDocument.h>
#include <QvImgZunt/document/CQvBalloonItem.h>
#include <QvImgZunt/document/CTextBox.h>
#include <QvImgZunt/document/EditCommands.h>

#include <platform/user/User.h>

using namespace win;

CEditorView::CEditorView(CImagePoolUI* pool) : canvas_(this, pool)
{
    for (int n = 1; n <= 8; n++)
        frames_.push_back(MakeFrame(n));
}

// The canvas window goes before the frames its documents may still point at.
CEditorView::~CEditorView()
{
    if (canvas_.m_hWnd)
        canvas_.DestroyWindow();
}

void CEditorView::Attach(HWND window, const RECT& canvas)
{
    rect_ = canvas;
    if (!window) {
        if (canvas_.m_hWnd)
            canvas_.DestroyWindow();
        return;
    }
    if (!canvas_.m_hWnd)
        canvas_.Create(window, canvas);
}

void CEditorView::GetDefaultColor(BYTE rgba[4])
{
    rgba[0] = rgba[1] = rgba[2] = 0;
    rgba[3] = 255;
}

void CEditorView::GetTextFormat(std::string& face, int& size, bool& bold, bool& italic, COLORREF& colour)
{
    if (choices.tool != 111 && choices.tool != 113)
        return;
    face = choices.face;
    size = choices.text_size;
    bold = choices.bold;
    italic = choices.italic;
    colour = choices.text_colour;
}

void CEditorView::SetCurrentColor(COLORREF colour)
{
    choices.picked = colour;
    if (choices.tool == 112)
        choices.paint_colour = colour;
    else
        choices.text_colour = colour;
}

void CEditorView::SyncFrame(CFrame* frame)
{
    for (std::size_t i = 0; i < frames_.size(); i++)
        if (frames_[i].get() == frame)
            choices.frame = static_cast<int>(i) + 1;
}

void CEditorView::GetBalloonSettings(std::string& name, int& tail, BYTE& alpha, RECT& box)
{
    name = choices.balloon;
    tail = choices.tail;
    alpha = choices.alpha;
    const BalloonShape* shape = FindBalloonShape(name);
    box = shape ? RECT{0, 0, shape->default_box.cx, shape->default_box.cy} : RECT{0, 0, 202, 140};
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
    auto box = std::make_shared<CTextBox>(area, format, false);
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
    auto box = std::make_shared<CTextBox>(at.x, at.y, format, false);
    box->SetText(text);
    if (canvas_.m_hWnd) {
        HDC dc = GetDC(canvas_.m_hWnd);
        box->RequestResize(dc);
        ReleaseDC(canvas_.m_hWnd, dc);
    }
    document->Execute(std::make_unique<CAddComponentCmd>(*document, box));
    return box;
}
