#include "CMyMenu.h"

#include <platform/user/Menu.h>

#include <cstring>

using namespace win;

CMyMenu::~CMyMenu()
{
    if (m_measuring) {
        SelectObject(m_measuring, m_measuring_font);
        DeleteDC(m_measuring);
    }
    Detach();
}

HDC CMyMenu::MeasuringDC()
{
    if (!m_measuring) {
        m_measuring = CreateCompatibleDC(nullptr);
        m_measuring_font = SelectObject(m_measuring, GetStockObject(DEFAULT_GUI_FONT));
    }
    return m_measuring;
}

std::string CMyMenu::ItemLabel(const DRAWITEMSTRUCT* item)
{
    if (item->itemData)
        return reinterpret_cast<const char*>(item->itemData);
    const HMENU menu = reinterpret_cast<HMENU>(item->hwndItem);
    const int length = GetMenuString(menu, item->itemID, nullptr, 0, MF_BYCOMMAND);
    if (length <= 0)
        return {};
    std::string label(static_cast<std::size_t>(length) + 1, '\0');
    label.resize(static_cast<std::size_t>(
        GetMenuString(menu, item->itemID, label.data(), static_cast<int>(label.size()), MF_BYCOMMAND)));
    return label;
}

void CMyMenu::MeasureItem(MEASUREITEMSTRUCT* item)
{
    item->itemWidth = kItemWidth;
    item->itemHeight = kItemHeight;
    // A label wider than the item (a long domain in the login panel's menu) widens it, so that
    // no label is cut at the menu's edge; the menu draws its items in the system's menu face.
    if (!item->itemData)
        return;
    const char* label = reinterpret_cast<const char*>(item->itemData);
    SIZE extent{};
    if (GetTextExtentPoint32(MeasuringDC(), label, static_cast<int>(std::strlen(label)), &extent) &&
        extent.cx + 2 * kTextLeft > kItemWidth)
        item->itemWidth = static_cast<UINT>(extent.cx + 2 * kTextLeft);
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
    const std::string label = ItemLabel(item);
    if (!label.empty())
        TextOut(hdc, r.left + kTextLeft, r.top + kTextTop, label.c_str(), static_cast<int>(label.size()));
    if (bold) {
        SelectObject(hdc, old_font);
        DeleteObject(bold);
    }
}
