// The page's context menu: which kind of menu a right click opens, judged from the element under
// the mouse, and which context-menu entries show in it by their Contexts value.

#include <tools/browser/BrowserExtensions.h>
#include <tools/browser/MenuExtension.h>

#include <platform/registry/Registry.h>

#include <tests/support/FreshSession.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace win;
using namespace browser;

namespace {

// Each case gives the clicked element chain, whether text is selected, and the expected menu kind.
// The cases show the order of precedence: a selection wins even over a picture, a picture wins
// over the link around it, and an A counts as a link only when its second field is true. A TD in
// the chain makes a table menu unless a link lies inside it, and an empty chain gives the default
// kind.
TEST(ContextMenu, TheKindFollowsTheElementUnderTheMouse)
{
    struct Case {
        const char* what;
        std::vector<ClickedElement> chain; // innermost first
        bool selected;
        DWORD kind;
    } cases[] = {
        {"nothing at all", {}, false, kMenuContextDefault},
        {"a paragraph", {{"P"}, {"BODY"}, {"HTML"}}, false, kMenuContextDefault},
        {"a picture", {{"IMG"}, {"DIV"}, {"BODY"}}, false, kMenuContextImage},
        {"a picture in a link", {{"IMG"}, {"A", true}, {"BODY"}}, false, kMenuContextImage},
        {"a link's text", {{"B"}, {"A", true}, {"P"}, {"BODY"}}, false, kMenuContextAnchor},
        {"an anchor without an address", {{"A"}, {"BODY"}}, false, kMenuContextDefault},
        {"a text field", {{"INPUT"}, {"FORM"}, {"BODY"}}, true, kMenuContextControl},
        {"a list box", {{"SELECT"}, {"TD"}, {"TR"}, {"TABLE"}}, false, kMenuContextControl},
        {"a cell", {{"SPAN"}, {"TD"}, {"TR"}, {"TBODY"}, {"TABLE"}, {"BODY"}}, false, kMenuContextTable},
        {"a link in a cell", {{"A", true}, {"TD"}, {"TR"}, {"TABLE"}}, false, kMenuContextAnchor},
        {"selected text", {{"P"}, {"BODY"}}, true, kMenuContextTextSelection},
        {"a picture with text selected", {{"IMG"}, {"BODY"}}, true, kMenuContextTextSelection},
    };
    // The case's `what` text goes into the failure message, so a failing row is named by what was
    // clicked.
    for (const Case& c : cases)
        EXPECT_EQ(MenuContextOf(c.chain, c.selected), c.kind) << c.what;
}

TEST(ContextMenu, AnEntryShowsInTheKindsItsContextsName)
{
    testsupport::SessionRoot();
    const std::string root = kMenuExtKey;
    // Writes a subkey per entry whose default value is a page address; the size counts the
    // terminating null. A Contexts DWORD is written only when one is given.
    const auto add = [&](const std::string& name, const DWORD* contexts) {
        const std::string key = root + "\\" + name;
        const std::string page = "res://page/" + name;
        ASSERT_EQ(SHSetValue(HKEY_CURRENT_USER, key.c_str(), nullptr, REG_SZ, page.c_str(), static_cast<DWORD>(page.size() + 1)),
                  ERROR_SUCCESS);
        if (contexts) {
            ASSERT_EQ(SHSetValue(HKEY_CURRENT_USER, key.c_str(), "Contexts", REG_DWORD, contexts, sizeof *contexts), ERROR_SUCCESS);
        }
    };
    // This is a bitmask, so "clip" is expected in the default, selection and link menus but not in
    // picture, control or table menus.
    const DWORD clip = kMenuContextDefault | kMenuContextTextSelection | kMenuContextAnchor; // as the setup writes it
    const DWORD pictures = kMenuContextImage;
    add("clip", &clip);
    // With no Contexts value, "everywhere" is expected in all six kinds, so a missing value means
    // every kind.
    add("everywhere", nullptr);
    add("pictures", &pictures);

    struct Case {
        DWORD kind;
        std::vector<std::string> shown;
    } cases[] = {
        {kMenuContextDefault, {"clip", "everywhere"}},
        {kMenuContextImage, {"everywhere", "pictures"}},
        {kMenuContextControl, {"everywhere"}},
        {kMenuContextTable, {"everywhere"}},
        {kMenuContextTextSelection, {"clip", "everywhere"}},
        {kMenuContextAnchor, {"clip", "everywhere"}},
    };
    const std::vector<MenuEntry> entries = MenuExtEntries();
    // Exactly three entries are expected, one per subkey written above, and each entry's text is
    // compared against its subkey name.
    ASSERT_EQ(entries.size(), 3u);
    for (const Case& c : cases) {
        std::vector<std::string> shown;
        for (const MenuEntry& entry : entries)
            if (entry.ShowsIn(c.kind))
                shown.push_back(entry.text);
        // The entries' order is not relied on; the expected lists are already alphabetical, so the
        // shown names are sorted to match.
        std::sort(shown.begin(), shown.end());
        EXPECT_EQ(shown, c.shown) << c.kind;
    }
    // Removes the whole extension key so later tests start with no menu entries.
    RegDeleteTree(HKEY_CURRENT_USER, kMenuExtKey);
}

} // namespace
