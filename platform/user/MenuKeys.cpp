/*
 * Works out what one keyboard message does to a popup menu's highlight, without touching any
 * window. MenuKey sorts the message into a mnemonic character or a navigation key. A mnemonic goes
 * to OnMnemonic, which reads each label through Mnemonic; a navigation key goes to Step, which
 * finds the next non-separator index with wrap-around. The caller passes in the current hot index
 * and applies the returned answer itself.
 */
#include "MenuKeys.h"

#include <platform/base/Text.h>

#include <cwctype>

namespace win::user {

namespace {

// Tries k = 1..n steps and returns the first index that is not a separator, or -1 when the list is
// empty or holds only separators. The double modulo keeps negative positions in range: n = 5, from
// = 0, step = -1 gives (-1 % 5 + 5) % 5 = 4.
int Step(const std::vector<MenuKeyItem>& items, int from, int step)
{
    int n = static_cast<int>(items.size());
    for (int k = 1; k <= n; ++k) {
        int i = ((from + step * k) % n + n) % n;
        if (!items[static_cast<size_t>(i)].separator)
            return i;
    }
    return -1;
}

// The mnemonic of a label: the character after a single '&', folded to lower case.
char16_t Mnemonic(const std::string& text)
{
    std::u16string label = ToUtf16Lossy(text);
    for (size_t i = 0; i + 1 < label.size(); ++i) {
        if (label[i] != u'&')
            continue;
        if (label[i + 1] != u'&')
            return static_cast<char16_t>(std::towlower(label[i + 1]));
        // A doubled '&' is a literal ampersand, so both characters are skipped: "Fish && &Chips"
        // yields 'c'.
        ++i;
    }
    return 0;
}

MenuKeyAnswer OnMnemonic(const std::vector<MenuKeyItem>& items, int hot, char16_t key)
{
    MenuKeyAnswer answer{hot, false, false, false};
    std::vector<int> named;
    for (size_t i = 0; i < items.size(); ++i)
        if (!items[i].separator && Mnemonic(items[i].text) == static_cast<char16_t>(std::towlower(key)))
            named.push_back(static_cast<int>(i));
    if (named.empty())
        return answer;
    answer.used = true;
    // A lone match is highlighted and, when selectable, chosen at once; a greyed one is only
    // highlighted.
    if (named.size() == 1) {
        answer.hot = named[0];
        answer.choose = items[static_cast<size_t>(named[0])].selectable;
        return answer;
    }
    // Several matches cycle: take the first one after hot, else wrap to the first. With named {1,
    // 4, 6}, hot 4 gives 6 and hot 6 gives 1.
    answer.hot = named[0];
    for (int i : named)
        if (i > hot) {
            answer.hot = i;
            break;
        }
    return answer;
}

} // namespace

MenuKeyAnswer MenuKey(const std::vector<MenuKeyItem>& items, int hot, UINT message, WPARAM key)
{
    if (message == WM_CHAR || message == WM_SYSCHAR)
        return OnMnemonic(items, hot, static_cast<char16_t>(key));
    // Starts as used, so every key case below except default counts as handled; messages that are
    // not key-downs are turned back to unused.
    MenuKeyAnswer answer{hot, false, false, true};
    if (message != WM_KEYDOWN && message != WM_SYSKEYDOWN) {
        answer.used = false;
        return answer;
    }
    int last = static_cast<int>(items.size());
    switch (key) {
    case VK_DOWN:
        // With no highlight, Down starts from -1 so the first non-separator is taken, and Up
        // starts from the end so the last one is.
        answer.hot = Step(items, hot < 0 ? -1 : hot, 1);
        break;
    case VK_UP:
        answer.hot = Step(items, hot < 0 ? last : hot, -1);
        break;
    case VK_HOME:
        answer.hot = Step(items, -1, 1);
        break;
    case VK_END:
        answer.hot = Step(items, last, -1);
        break;
    case VK_RETURN:
        // The range check guards a stale or -1 hot index before items is indexed.
        answer.choose = hot >= 0 && hot < last && items[static_cast<size_t>(hot)].selectable;
        break;
    case VK_ESCAPE:
    case VK_MENU:
    case VK_F10:
        answer.close = true;
        break;
    default:
        answer.used = false;
        break;
    }
    return answer;
}

} // namespace win::user
