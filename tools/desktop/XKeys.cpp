/*
 * Maps an X keysym and modifier mask to a virtual-key code. A fixed table is tried first, then F1
 * to F12 by offset, then letters and digits only while Control or Alt is held. Every other key
 * gives 0.
 */
#include "XKeys.h"

#include <platform/user/User.h>

#include <X11/X.h>
#include <X11/keysym.h>

#include <iterator>

namespace desktop_show {

namespace {

struct KeyPair {
    unsigned long keysym;
    int vk;
};

constexpr KeyPair kKeys[] = {
    {XK_Return, win::VK_RETURN},   {XK_KP_Enter, win::VK_RETURN},  {XK_Escape, win::VK_ESCAPE},
    {XK_Tab, win::VK_TAB},         {XK_ISO_Left_Tab, win::VK_TAB}, {XK_BackSpace, win::VK_BACK},
    {XK_Delete, win::VK_DELETE},   {XK_KP_Delete, win::VK_DELETE}, {XK_Insert, win::VK_INSERT},
    {XK_Left, win::VK_LEFT},       {XK_Right, win::VK_RIGHT},      {XK_Up, win::VK_UP},
    {XK_Down, win::VK_DOWN},       {XK_KP_Left, win::VK_LEFT},     {XK_KP_Right, win::VK_RIGHT},
    {XK_KP_Up, win::VK_UP},        {XK_KP_Down, win::VK_DOWN},     {XK_Home, win::VK_HOME},
    {XK_End, win::VK_END},         {XK_Prior, win::VK_PRIOR},      {XK_Next, win::VK_NEXT},
    {XK_Shift_L, win::VK_SHIFT},   {XK_Shift_R, win::VK_SHIFT},    {XK_Control_L, win::VK_CONTROL},
    {XK_Control_R, win::VK_CONTROL}, {XK_Alt_L, win::VK_MENU},     {XK_Alt_R, win::VK_MENU},
};

} // namespace

int VirtualKeyOf(unsigned long keysym, unsigned int modifiers)
{
    // The table is checked before any modifier test, so keypad and ISO_Left_Tab keys map like
    // their main keys whatever is held.
    for (const KeyPair& k : kKeys)
        if (k.keysym == keysym)
            return k.vk;
    // F-keys are contiguous in both sets: XK_F5 is four past XK_F1 and gives VK_F1 + 4.
    if (keysym >= XK_F1 && keysym <= XK_F12)
        return win::VK_F1 + static_cast<int>(keysym - XK_F1);
    if (modifiers & (ControlMask | Mod1Mask)) {
        // A lowercase letter becomes its uppercase ASCII code (XK_c under Control gives 'C');
        // uppercase letter and digit keysyms already equal their ASCII codes.
        if (keysym >= XK_a && keysym <= XK_z)
            return static_cast<int>(keysym - XK_a + 'A');
        if ((keysym >= XK_A && keysym <= XK_Z) || (keysym >= XK_0 && keysym <= XK_9))
            return static_cast<int>(keysym);
    }
    return 0;
}

} // namespace desktop_show
