#include "CMyMenu.h"

using namespace win;

CMyMenu::~CMyMenu() { Detach(); }

void CMyMenu::MeasureItem(MEASUREITEMSTRUCT* item)
{
    item->itemWidth = kItemWidth;
    item->itemHeight = kItemHeight;
}

void CMyMenu::DrawItem(DRAWITEMSTRUCT* item)
{
    HDC hdc = item->hDC;
    RECT r = item->rcItem;
    HBRUSH face = CreateSolidBrush(kFace);
    FillRect(hdc, &r, face);
    DeleteObject(face);
    bool selected = (item->itemState & ODS_SELECTED) && (item->itemAction & (ODA_DRAWENTIRE | ODA_SELECT));
    COLORREF text_back = kFace;
    if (selected) {
        HBRUSH frame = CreateSolidBrush(kSelectedFrame);
        FillRect(hdc, &r, frame);
        DeleteObject(frame);
        RECT inner = r;
        InflateRect(&inner, -1, -1);
        HBRUSH centre = CreateSolidBrush(kSelectedFace);
        FillRect(hdc, &inner, centre);
        DeleteObject(centre);
        text_back = kSelectedFace;
    }
    SetBkColor(hdc, text_back);
    // The default item (the one a double click on the tray icon runs) stands out in the bold cut
    // of the menu's own face.
    HFONT bold = nullptr;
    HGDIOBJ old_font = nullptr;
    if (item->itemState & ODS_DEFAULT) {
        LOGFONT face{};
        if (GetObject(GetCurrentObject(hdc, OBJ_FONT), sizeof face, &face)) {
            face.lfWeight = FW_BOLD;
            bold = CreateFontIndirect(&face);
            if (bold)
                old_font = SelectObject(hdc, bold);
        }
    }
    const char* text = reinterpret_cast<const char*>(item->itemData);
    if (text)
        TextOut(hdc, r.left + kTextLeft, r.top + kTextTop, text, -1);
    if (bold) {
        SelectObject(hdc, old_font);
        DeleteObject(bold);
    }
}
