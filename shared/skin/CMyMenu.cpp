#include "CMyMenu.h"

#include <platform/user/Menu.h>

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace win;

namespace {

double DistanceToSegment(double px, double py, double ax, double ay, double bx, double by)
{
    const double dx = bx - ax, dy = by - ay;
    const double t = std::clamp(((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
    return std::hypot(px - (ax + t * dx), py - (ay + t * dy));
}

BYTE Blend(BYTE from, BYTE to, double cover) { return static_cast<BYTE>(std::lround(from + (to - from) * cover)); }

// A tick of two strokes in `ink` over `face`, each pixel covered as far as the strokes reach into
// it, so that its slopes are smooth at this small size.
void DrawTick(HDC hdc, const RECT& box, COLORREF ink, COLORREF face)
{
    const double w = box.right - box.left, h = box.bottom - box.top;
    const double ax = 0.1 * w, ay = 0.55 * h, bx = 0.4 * w, by = 0.85 * h, cx = 0.9 * w, cy = 0.15 * h;
    constexpr double kHalfWidth = 0.8;
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            const double px = x + 0.5, py = y + 0.5;
            const double d = std::min(DistanceToSegment(px, py, ax, ay, bx, by), DistanceToSegment(px, py, bx, by, cx, cy));
            const double cover = std::clamp(kHalfWidth + 0.5 - d, 0.0, 1.0);
            if (cover <= 0)
                continue;
            SetPixel(hdc, box.left + x, box.top + y,
                     RGB(Blend(GetRValue(face), GetRValue(ink), cover), Blend(GetGValue(face), GetGValue(ink), cover),
                         Blend(GetBValue(face), GetBValue(ink), cover)));
        }
}

} // namespace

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
    // A checked item (the mini bar's, while the bar shows) says so as the system's menus do.
    if (item->itemState & ODS_CHECKED) {
        const int top = r.top + (r.bottom - r.top - kCheckSize) / 2;
        const RECT box{r.right - kCheckRight - kCheckSize, top, r.right - kCheckRight, top + kCheckSize};
        DrawTick(hdc, box, GetTextColor(hdc), text_back);
    }
}
