/*
 * Keeps a process-wide, locked list of every live Menu so that FromHandle and HoldingItem can map
 * a menu handle or command id back to the object holding it. Attach and Detach hand the handle in
 * and out, and DestroyMenu goes through Detach so the field is cleared before the system menu
 * goes.
 */
#include <platform/framework/Menu.h>

#include <algorithm>
#include <mutex>
#include <vector>

namespace fw {

using namespace win;

namespace {

std::mutex g_lock;
std::vector<Menu*> g_menus;

} // namespace

Menu::Menu()
{
    std::lock_guard guard(g_lock);
    g_menus.push_back(this);
}

Menu::~Menu()
{
    {
        std::lock_guard guard(g_lock);
        // Unregistering under the lock first means lookups on other threads stop returning this
        // object before its handle is destroyed.
        g_menus.erase(std::remove(g_menus.begin(), g_menus.end(), this), g_menus.end());
    }
    DestroyMenu();
}

BOOL Menu::CreatePopupMenu() { return Attach(win::CreatePopupMenu()); }

BOOL Menu::Attach(HMENU menu)
{
    // A held handle is never overwritten, and a null handle is refused.
    if (m_hMenu || !menu)
        return FALSE;
    m_hMenu = menu;
    return TRUE;
}

HMENU Menu::Detach()
{
    HMENU menu = m_hMenu;
    m_hMenu = nullptr;
    return menu;
}

BOOL Menu::DestroyMenu()
{
    HMENU menu = Detach();
    return menu ? win::DestroyMenu(menu) : FALSE;
}

BOOL Menu::AppendMenu(UINT flags, UINT_PTR id, const char* text) { return win::AppendMenu(m_hMenu, flags, id, text); }

BOOL Menu::TrackPopupMenu(UINT flags, int x, int y, HWND owner)
{
    return win::TrackPopupMenu(m_hMenu, flags, x, y, 0, owner, nullptr);
}

Menu* Menu::FromHandle(HMENU menu)
{
    std::lock_guard guard(g_lock);
    for (Menu* m : g_menus)
        if (m->m_hMenu && m->m_hMenu == menu)
            return m;
    return nullptr;
}

Menu* Menu::HoldingItem(UINT id)
{
    std::lock_guard guard(g_lock);
    // GetMenuState answers -1 when the id is not in that menu; the earliest-constructed menu
    // holding the item wins.
    for (Menu* m : g_menus)
        if (m->m_hMenu && GetMenuState(m->m_hMenu, id, MF_BYCOMMAND) != static_cast<UINT>(-1))
            return m;
    return nullptr;
}

} // namespace fw
