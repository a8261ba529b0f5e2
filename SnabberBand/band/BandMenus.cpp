/*
 * Builds the band's menu resource from an in-code template and loads pieces of it on demand. The
 * template holds three popups, and their order is the submenu position that each BandMenu value
 * selects. It is registered under kBandMenuResource in the module that holds the table.
 * LoadedBandMenu loads a fresh copy of the whole menu for each object and keeps the chosen popup.
 * SearchKindLabel reads one item's text from the search-kind popup by its command identifier.
 */
#include "BandMenus.h"

#include "CSnabberToolBarMsgWnd.h"
#include "SearchKinds.h"

#include <platform/resources/Resource.h>

using namespace win;

namespace zunt {
namespace {

// The search kinds' labels are here alone; the names of the portal's knowledge and community
// services (32814, 32815) are ours to choose.
const MENUTEMPLATEITEM kBandMenus[] = {
    {MF_POPUP, 0, "LogoMenu"},
    {MF_STRING, kCmdHome, "Home"},
    {MF_STRING, kCmdMyZunt, "내 준트 가기"},
    {MF_STRING, kCmdHelp, "도움말 보기"},
    {MF_STRING, kCmdLogin, "로그인"},
    {MF_END, kCmdOptions, "환경설정"},
    {MF_POPUP, 0, "CaptureTypeMenu"},
    {MF_STRING, kCmdClickCapture, "찍어서 캡쳐"},
    {MF_END, kCmdDragCapture, "긁어서 캡쳐"},
    {MF_POPUP | MF_END, 0, "SearchKindMenu"},
    {MF_STRING, kSearchZunt, "준트 검색"},
    {MF_STRING, kSearchMyZunt, "내 준트 검색"},
    {MF_SEPARATOR, 0, nullptr},
    {MF_STRING, kSearchIntegrated, "통합검색"},
    {MF_SEPARATOR, 0, nullptr},
    {MF_STRING, 32820, "뉴스검색"},
    {MF_STRING, 32819, "이미지"},
    {MF_STRING, 32818, "사전통합"},
    {MF_STRING, 32817, "영어사전"},
    {MF_STRING, 32814, "지식 묻고 답하기"},
    {MF_STRING, 32815, "카페 검색"},
    {MF_END, 32816, "가격비교"},
};
// The constructor below finds the module through the address of kBandMenus, so this registration
// must stay in the same module as the table.
WIN_RESOURCE(band_menus, RT_MENU, MAKEINTRESOURCE(kBandMenuResource), kBandMenus);

// GetMenuString cuts a longer label to fit this buffer.
constexpr int kLabelBytes = 1024;

} // namespace

// Every object loads its own copy, so a caller that checks or removes items never changes the menu
// that another object holds.
LoadedBandMenu::LoadedBandMenu(BandMenu which)
    : whole_(LoadMenu(ModuleOfAddress(kBandMenus), MAKEINTRESOURCE(kBandMenuResource)))
{
    // popup_ stays null when the load fails or when the position has no popup, and Get reports
    // both cases as null.
    popup_ = whole_ ? GetSubMenu(whole_, static_cast<int>(which)) : nullptr;
}

LoadedBandMenu::~LoadedBandMenu()
{
    // Destroying the top menu also destroys its popups, so popup_ is never destroyed on its own
    // and is invalid once this object is gone.
    if (whole_)
        DestroyMenu(whole_);
}

std::string SearchKindLabel(int kind)
{
    LoadedBandMenu menu(BandMenu::SearchKind);
    char text[kLabelBytes] = {};
    // The result is empty when the menu did not load, when no item has this identifier, or when
    // the item's text is empty, because GetMenuString then returns zero.
    if (!menu.Get() || GetMenuString(menu.Get(), static_cast<UINT>(kind), text, sizeof text, MF_BYCOMMAND) <= 0)
        return {};
    return text;
}

} // namespace zunt
