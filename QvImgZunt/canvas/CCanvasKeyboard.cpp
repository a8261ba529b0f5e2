// Keyboard input of the canvas: nudging and deleting the selection, typing into text boxes.

#include <QvImgZunt/canvas/CCanvas.h>
#include <QvImgZunt/canvas/CanvasGeometry.h>
#include <QvImgZunt/document/CImageDocument.h>
#include <QvImgZunt/document/CTextBox.h>
#include <QvImgZunt/document/EditCommands.h>
#include <QvImgZunt/pool/CImagePoolUI.h>

#include <platform/user/User.h>

using namespace win;
using namespace canvas_geometry;

// Nudges by (dx, dy). With a selection, the component moves in its picture's coordinates. With no
// selection, in the merged view only, the current picture's origin moves instead. For example,
// origin (100,50) with Left becomes a CMoveImageCmd to (99,50).
void CCanvas::MoveSelection(int dx, int dy)
{
    if (selected_) {
        CImageDocument* d = ComponentDocument(selected_);
        // The target is worked out once and used by both paths below, so direct and command moves
        // land on the same rectangle.
        const RECT target = Moved(selected_->GetRect(), dx, dy);
        // Either kind of stamp is set directly rather than through a command: the sheet's stamp
        // box or the document's own stamp. So is a component with no document. Any other component
        // moves through CMoveComponentCmd, which needs the owning pointer that FindComponent
        // returns.
        const bool stamp = selected_ == GetStampBox() || (d && selected_ == d->Stamp().get());
        if (stamp || !d)
            selected_->SetRect(target);
        else if (ComponentPtr shared = FindComponent(*d, selected_))
            ExecuteOn(*d, std::make_unique<CMoveComponentCmd>(*d, target, shared));
        // The drag band follows the component so its mark stays on it. An empty band stays empty
        // and is not drawn.
        if (!Empty(drag_rect_))
            drag_rect_ = Moved(drag_rect_, dx, dy);
        Invalidate(false);
        // Returning here means arrow keys never move the picture while a component is selected.
        return;
    }
    if (IsMergeView() && document_) {
        const POINT o = document_->Origin();
        ExecuteOn(*document_, std::make_unique<CMoveImageCmd>(*document_, o.x + dx, o.y + dy));
        Invalidate(false);
    }
}

void CCanvas::OnKeyDown(UINT key)
{
    // While typing, the keys belong to the text.
    if (mode_ == TOOL_TEXT_EDIT) {
        // FocusText comes first so that GetFocus returns the box's window, and the key is
        // forwarded only if focus really left the canvas, which keeps it from coming back to this
        // handler. A box without a window ignores WM_KEYDOWN here; its characters arrive through
        // OnChar.
        if (auto* box = dynamic_cast<CTextBox*>(selected_); box && box->Text().HasWindow()) {
            box->FocusText();
            if (HWND focus = GetFocus(); focus && focus != m_hWnd)
                SendMessage(focus, WM_KEYDOWN, key, 0);
        }
        return;
    }
    // Arrows nudge by one pixel and return. Delete falls through to the deletion code, and every
    // other key is ignored.
    switch (key) {
    case VK_LEFT: MoveSelection(-1, 0); return;
    case VK_UP: MoveSelection(0, -1); return;
    case VK_RIGHT: MoveSelection(1, 0); return;
    case VK_DOWN: MoveSelection(0, 1); return;
    case VK_DELETE: break;
    default: return;
    }
    const UINT ask = MB_YESNO | MB_ICONINFORMATION;
    // Only stamps and the type names TEXTBOX, CLIPART and BALLOONBOX get a prompt. Any other
    // selected type gets no prompt and is never deleted.
    if (mode_ == TOOL_COMPONENT && selected_) {
        CComponent* c = selected_;
        const bool stamp = c == GetStampBox();
        const std::string type = c->GetTypeName();
        const char* text = stamp                  ? "도메인을 삭제하시겠습니까?"
                           : type == "TEXTBOX"    ? "글상자를 삭제하시겠습니까?"
                           : type == "CLIPART"    ? "스티커를 삭제하시겠습니까?"
                           : type == "BALLOONBOX" ? "말풍선을 삭제하시겠습니까?"
                                                  : nullptr;
        if (!text || prompts_->Ask(m_hWnd, text, ask) != IDYES)
            return;
        // The selection is cleared before the stamp is reset or deleted, so selected_ no longer
        // refers to it.
        if (stamp) {
            Select(nullptr);
            if (IsMergeView())
                shared_stamp_.reset();
            else if (document_)
                document_->DeleteStamp();
        } else if (CImageDocument* d = ComponentDocument(c)) {
            if (ComponentPtr shared = FindComponent(*d, c))
                ExecuteOn(*d, std::make_unique<CDelComponentCmd>(*d, shared));
            Select(nullptr);
        }
        Invalidate(false);
        return;
    }
    // Conditions are checked left to right, so the prompt appears only when the palette is not in
    // mode 3 and at least one document exists. pool_ is checked only after the answer is yes.
    if ((!palette_ || palette_->GetMode() != 3) && DocumentCount() > 0 &&
        prompts_->Ask(m_hWnd, "이미지를 삭제하시겠습니까?", ask) == IDYES && pool_)
        pool_->DeleteCurrentPicture();
}

// Typing into the text box being edited. A box with a window gets the character there; one
// without grows at its end, Backspace takes the last character back, Enter starts a line.
void CCanvas::OnChar(UINT code)
{
    // Only a CTextBox selected in text-edit mode takes characters; anything else returns.
    auto* box = mode_ == TOOL_TEXT_EDIT ? dynamic_cast<CTextBox*>(selected_) : nullptr;
    if (!box || !box->IsEditable())
        return;
    if (box->Text().HasWindow()) {
        // The box's own window types; the keyboard goes back to it.
        box->FocusText();
        // As in OnKeyDown, the character is sent only when focus left the canvas, so it cannot
        // loop back here.
        if (HWND focus = GetFocus(); focus && focus != m_hWnd)
            SendMessage(focus, WM_CHAR, code, 0);
        return;
    }
    // The runs are joined into one string, edited as a whole, and handed back with Type.
    std::string text;
    for (const TextRun& run : box->Text().Runs())
        text += run.text;
    if (code == VK_BACK) {
        if (text.empty())
            return;
        // This removes one whole UTF-8 character by stepping back over continuation bytes
        // (10xxxxxx). For "aé" = 61 C3 A9, cut starts at 2 (A9), moves to 1 (C3), and erasing from
        // there leaves "a".
        std::size_t cut = text.size() - 1;
        while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
            cut--;
        text.erase(cut);
    } else if (code == VK_RETURN) {
        text += '\n';
    } else if (code >= 0x20) {
        // Codes from 0x20 up are encoded in one to three UTF-8 bytes, and other control codes were
        // dropped above. For example, 0xE9 gives C3 A9, and 0xAC00 gives EA B0 80.
        char utf8[4];
        int n = 0;
        if (code < 0x80)
            utf8[n++] = static_cast<char>(code);
        else if (code < 0x800)
            utf8[n++] = static_cast<char>(0xC0 | code >> 6), utf8[n++] = static_cast<char>(0x80 | (code & 0x3F));
        else
            utf8[n++] = static_cast<char>(0xE0 | code >> 12), utf8[n++] = static_cast<char>(0x80 | (code >> 6 & 0x3F)),
            utf8[n++] = static_cast<char>(0x80 | (code & 0x3F));
        text.append(utf8, static_cast<std::size_t>(n));
    } else {
        return;
    }
    box->Type(text);
    // The box measures its new text with the canvas window's DC. The DC is released right after
    // the resize.
    HDC dc = GetDC(m_hWnd);
    box->RequestResize(dc);
    ReleaseDC(m_hWnd, dc);
    Invalidate(false);
}
