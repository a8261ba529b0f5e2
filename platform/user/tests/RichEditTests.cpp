// The rich edit control's messages: text and line ends, selection, character formats, typing with
// undo and redo, the request-resize notice and rendering a range into another device context.

#include <platform/gdi/Gdi.h>
#include <tests/support/PictureFolder.h>
#include <platform/user/Injection.h>
#include <platform/user/RichEdit.h>
#include <platform/user/User.h>
#include <platform/user/WindowSurface.h>
#include <tests/support/FreshSession.h>
#include <tools/desktop/PngWriter.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace win;

namespace {

// Bound only so the call runs during static initialisation, before any test; the reference is not
// read.
[[maybe_unused]] const std::string& g_root = testsupport::SessionRoot();

// The rectangles of EN_REQUESTRESIZE notices in order of arrival; each Box constructor clears it,
// so a test sees only notices from its latest box on.
std::vector<RECT> g_requests;

// The parent of every tested control: it records resize notices and erases with RGB(255, 244,
// 214), the colour a capture looks for through a transparent control.
LRESULT ParentProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam)
{
    // lparam is read as an NMHDR before the code is compared, so every WM_NOTIFY sent here must
    // carry one.
    if (message == WM_NOTIFY && reinterpret_cast<const NMHDR*>(lparam)->code == EN_REQUESTRESIZE)
        g_requests.push_back(reinterpret_cast<const REQRESIZE*>(lparam)->rc);
    if (message == WM_ERASEBKGND) {
        RECT r;
        GetClientRect(hwnd, &r);
        HBRUSH brush = CreateSolidBrush(RGB(255, 244, 214));
        FillRect(reinterpret_cast<HDC>(wparam), &r, brush);
        DeleteObject(brush);
        // Returning nonzero marks the background erased, so DefWindowProc does not erase it again.
        return 1;
    }
    return DefWindowProc(hwnd, message, wparam, lparam);
}

// Owns a popup parent and a rich edit child, both made on construction; by default the control is
// multiline and keeps its selection drawn without focus.
struct Box {
    HWND parent = nullptr, edit = nullptr;
    explicit Box(DWORD style = ES_MULTILINE | ES_NOHIDESEL, DWORD ex_style = 0, SIZE size = {200, 60})
    {
        // Registers the parent class once per process; the stored result is checked on every
        // construction.
        static bool registered = [] {
            WNDCLASS wc{};
            wc.lpfnWndProc = ParentProc;
            wc.lpszClassName = "RichEditTestParent";
            return RegisterClass(&wc) != 0;
        }();
        EXPECT_TRUE(registered);
        parent = CreateWindowEx(0, "RichEditTestParent", "", WS_POPUP | WS_VISIBLE, 100, 100, 360, 200, nullptr, nullptr,
                                nullptr, nullptr);
        // The control sits at (20, 20) in its parent with ID 10000; the size parameter sets only
        // the control, the parent is always 360 by 200.
        edit = CreateWindowEx(ex_style, RICHEDIT_CLASS, "", WS_CHILD | WS_VISIBLE | style, 20, 20, size.cx, size.cy, parent,
                              reinterpret_cast<HMENU>(10000), nullptr, nullptr);
        // Cleared after both windows exist, so notices sent while the control was being created
        // are dropped.
        g_requests.clear();
    }
    // Destroying the parent destroys the child control with it.
    ~Box() { DestroyWindow(parent); }
    LRESULT Send(UINT message, WPARAM wparam = 0, LPARAM lparam = 0) const { return SendMessage(edit, message, wparam, lparam); }
    std::string Text() const
    {
        // Text longer than 255 bytes comes back cut short; the strings here count UTF-8 bytes, not
        // characters.
        char text[256] = "";
        SendMessage(edit, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text));
        return text;
    }
    CHARRANGE Selection() const
    {
        CHARRANGE range{};
        Send(EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&range));
        return range;
    }
    void Type(const std::u16string& text) const
    {
        // Each UTF-16 unit goes as its own WM_CHAR, "\r" and "\b" included, as keys typed one by
        // one.
        for (char16_t c : text)
            Send(WM_CHAR, c);
    }
    // from and to go through unchanged; negative and reversed pairs are left to the control.
    void Select(LONG from, LONG to) const { Send(EM_SETSEL, static_cast<WPARAM>(from), to); }
};

CHARFORMAT Format(DWORD mask, DWORD effects = 0, LONG twips = 0, COLORREF colour = 0, const char* face = "")
{
    CHARFORMAT cf{};
    cf.cbSize = sizeof cf;
    cf.dwMask = mask;
    cf.dwEffects = effects;
    cf.yHeight = twips;
    cf.crTextColor = colour;
    // Copies at most LF_FACESIZE - 1 bytes, so the zeroed struct keeps its last byte a terminator;
    // "" leaves the face empty.
    std::strncpy(cf.szFaceName, face, LF_FACESIZE - 1);
    return cf;
}

} // namespace

TEST(RichEdit, KeepsTextLinesAndSelectionsAsTheMessagesSay)
{
    Box box;
    box.Send(WM_SETTEXT, 0, reinterpret_cast<LPARAM>("가나다\nabc"));
    // A lone "\n" is stored as a paragraph mark and read back as "\r\n".
    EXPECT_EQ(box.Text(), "가나다\r\nabc");
    // The length is in bytes: three syllables of three UTF-8 bytes each, two for "\r\n" and three
    // for "abc" make 14.
    EXPECT_EQ(box.Send(WM_GETTEXTLENGTH), 14);
    struct Case {
        UINT message;
        WPARAM wparam;
        LPARAM lparam;
        LRESULT result;
    } cases[] = {
        {EM_GETLINECOUNT, 0, 0, 2},
        {EM_LINEINDEX, 1, 0, 4},  // after the three syllables and the paragraph mark
        {EM_LINEINDEX, 2, 0, -1}, // no such line
        {EM_LINEFROMCHAR, 5, 0, 1},
        {EM_LINEFROMCHAR, 99, 0, 1}, // past the end: the last line
        {EM_CANUNDO, 0, 0, FALSE},   // WM_SETTEXT starts the history afresh
    };
    for (const Case& c : cases)
        EXPECT_EQ(box.Send(c.message, c.wparam, c.lparam), c.result) << std::hex << c.message << " " << c.wparam;

    struct Selection {
        LONG from, to;
        CHARRANGE seen;
    } selections[] = {
        {1, 3, {1, 3}}, {0, -1, {0, 7}}, {5, 100, {5, 7}}, {-1, 0, {7, 7}}, {3, 1, {1, 3}},
    };
    // Positions count each syllable and the paragraph mark as one, so the text ends at 3 + 1 + 3 =
    // 7: an end of -1 selects all, a start of -1 puts the caret at the end, a too-far end is cut
    // to 7 and a reversed pair comes back ordered.
    for (const Selection& s : selections) {
        box.Select(s.from, s.to);
        EXPECT_EQ(box.Selection().cpMin, s.seen.cpMin) << s.from << "," << s.to;
        EXPECT_EQ(box.Selection().cpMax, s.seen.cpMax) << s.from << "," << s.to;
    }
    box.Select(4, 7);
    box.Send(EM_REPLACESEL, 0, reinterpret_cast<LPARAM>("라마"));
    EXPECT_EQ(box.Text(), "가나다\r\n라마");
    // Replacing 4 to 7 with two syllables leaves the caret after them, at 4 + 2 = 6.
    EXPECT_EQ(box.Selection().cpMin, 6);

    // Without ES_MULTILINE the control keeps one line: the set text's break is dropped and a typed
    // Enter inserts nothing.
    Box single(0);
    single.Send(WM_SETTEXT, 0, reinterpret_cast<LPARAM>("한\r\n줄"));
    EXPECT_EQ(single.Text(), "한줄"); // one line only
    single.Type(u"\r");
    EXPECT_EQ(single.Text(), "한줄");
}

TEST(RichEdit, FormatsTheSelectionOrTheDefault)
{
    Box box;
    // 240 twips is 12 points; as the default it formats all text set afterwards.
    CHARFORMAT base = Format(CFM_FACE | CFM_SIZE | CFM_BOLD, CFE_BOLD, 240, 0, "굴림");
    EXPECT_TRUE(box.Send(EM_SETCHARFORMAT, SCF_DEFAULT, reinterpret_cast<LPARAM>(&base)));
    box.Send(WM_SETTEXT, 0, reinterpret_cast<LPARAM>("안녕하세요"));
    box.Select(0, 2);
    CHARFORMAT red = Format(CFM_ITALIC | CFM_COLOR, CFE_ITALIC, 0, RGB(200, 0, 0));
    EXPECT_TRUE(box.Send(EM_SETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&red)));

    // The first two syllables become italic and red over the bold default; the other three keep
    // the default. For the mixed range 1 to 4 the mask leaves out italic and colour, which differ
    // across it, while dwEffects and crTextColor still report italic and red, as the range's first
    // character has them.
    struct Case {
        LONG from, to;
        DWORD mask_has, mask_lacks, effects;
        COLORREF colour;
    } cases[] = {
        {0, 2, CFM_ALL, 0, CFE_BOLD | CFE_ITALIC, RGB(200, 0, 0)},
        {2, 5, CFM_ALL, 0, CFE_BOLD | CFE_AUTOCOLOR, 0},
        {1, 4, CFM_BOLD | CFM_FACE | CFM_SIZE, CFM_ITALIC | CFM_COLOR, CFE_BOLD | CFE_ITALIC, RGB(200, 0, 0)}, // mixed
    };
    for (const Case& c : cases) {
        box.Select(c.from, c.to);
        CHARFORMAT seen{};
        seen.cbSize = sizeof seen;
        LRESULT mask = box.Send(EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&seen));
        EXPECT_EQ(static_cast<DWORD>(mask) & c.mask_has, c.mask_has) << c.from;
        EXPECT_EQ(static_cast<DWORD>(mask) & c.mask_lacks, 0u) << c.from;
        EXPECT_EQ(seen.dwEffects & (CFE_BOLD | CFE_ITALIC | CFE_AUTOCOLOR), c.effects) << c.from;
        EXPECT_EQ(seen.crTextColor, c.colour) << c.from;
        // Size and face come from the default, which every range shares.
        EXPECT_EQ(seen.yHeight, 240);
        EXPECT_STREQ(seen.szFaceName, "굴림");
    }

    // Typing after a formatted character continues its format.
    box.Select(2, 2);
    // The caret sits right after the italic red second syllable, so "!" takes its italic.
    box.Type(u"!");
    box.Select(2, 3);
    CHARFORMAT typed{};
    typed.cbSize = sizeof typed;
    box.Send(EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&typed));
    EXPECT_TRUE(typed.dwEffects & CFE_ITALIC);

    CHARFORMAT wrong = red;
    // A cbSize of 10 is not one the control takes: setting fails and getting reports an empty
    // mask.
    wrong.cbSize = 10;
    EXPECT_FALSE(box.Send(EM_SETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&wrong)));
    EXPECT_EQ(box.Send(EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&wrong)), 0);
    EXPECT_FALSE(box.Send(EM_SETCHARFORMAT, 0x8, reinterpret_cast<LPARAM>(&red))); // no such scope
    // A null format pointer is refused.
    EXPECT_FALSE(box.Send(EM_SETCHARFORMAT, SCF_SELECTION, 0));
}

TEST(RichEdit, UndoesTypingAsOneStepAndRedoes)
{
    Box box;
    box.Type(u"하늘");
    box.Select(0, 0);
    box.Type(u"파란 ");
    // Backspace removes the space just typed, leaving "파란하늘"; it is a change of its own, undone
    // before the typing.
    box.Send(WM_CHAR, '\b');
    EXPECT_EQ(box.Text(), "파란하늘");
    struct Step {
        UINT message;
        LRESULT result;
        const char* text;
    } steps[] = {
        {EM_UNDO, TRUE, "파란 하늘"}, {EM_UNDO, TRUE, "하늘"}, {EM_UNDO, TRUE, ""}, {EM_UNDO, FALSE, ""},
        {EM_CANREDO, TRUE, ""},      {EM_REDO, TRUE, "하늘"}, {EM_REDO, TRUE, "파란 하늘"},
    };
    // The first undo brings back the space, the second removes "파란 " typed at the start, the third
    // "하늘", and a fourth finds nothing; redo then replays the typing in order.
    for (const Step& s : steps) {
        EXPECT_EQ(box.Send(s.message), s.result) << s.text;
        EXPECT_EQ(box.Text(), s.text);
    }
    box.Type(u"!"); // a new change ends what could be redone
    EXPECT_FALSE(box.Send(EM_CANREDO));
    EXPECT_TRUE(box.Send(EM_CANUNDO));
}

// With EM_SETTYPINGGROUP the keyboard's edits between two clicks are one step, the caret keys
// and Backspace and Enter included; a click, EM_STOPGROUPTYPING or a format starts another.
TEST(RichEdit, GroupsWhatIsTypedBetweenTwoClicks)
{
    Box box;
    box.Send(EM_SETTYPINGGROUP, TRUE);
    box.Type(u"바다");
    // The left arrow puts the caret between the two syllables; there "\r" breaks the line, "\b"
    // joins it again and " 푸른\r" goes in before "다".
    box.Send(WM_KEYDOWN, VK_LEFT);
    box.Type(u"\r\b 푸른\r");
    EXPECT_EQ(box.Text(), "바 푸른\r\n다");
    box.Send(WM_LBUTTONDOWN, 0, MAKELPARAM(150, 40)); // past the end
    // The click ended the first group and put the caret at the end, so "!" starts a second group.
    box.Type(u"!");
    box.Send(EM_STOPGROUPTYPING);
    box.Type(u"?");
    CHARFORMAT bold = Format(CFM_BOLD, CFE_BOLD);
    box.Select(0, 1);
    box.Send(EM_SETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&bold));
    // A start of -1 puts the caret at the end, so "#" follows "?".
    box.Select(-1, -1);
    box.Type(u"#");
    // Undo takes back in turn "#", the bold format (which leaves the text as it is), "?", "!" and
    // finally the whole first group with its arrow key, Enter and Backspace: five steps.
    const char* undone[] = {"바 푸른\r\n다!?", "바 푸른\r\n다!?", "바 푸른\r\n다!", "바 푸른\r\n다", ""};
    for (const char* text : undone) {
        EXPECT_TRUE(box.Send(EM_UNDO));
        EXPECT_EQ(box.Text(), text);
    }
    EXPECT_FALSE(box.Send(EM_CANUNDO));
    box.Send(EM_SETTYPINGGROUP, FALSE);
    box.Type(u"가나");
    box.Send(WM_CHAR, '\b'); // without the group, Backspace is a step of its own
    EXPECT_TRUE(box.Send(EM_UNDO));
    // Only the Backspace was undone; "가나" itself is still there.
    EXPECT_EQ(box.Text(), "가나");
}

// Real input, routed as a member's: the press captures the mouse, so the drag selects also where
// it leaves the box, and the release lets the mouse go.
TEST(RichEdit, SelectsWhatTheMouseDragsOver)
{
    Box box;
    // Topmost and shown, so the injected mouse positions land on this box and not on another
    // window.
    SetWindowPos(box.parent, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
    // Input injected on this thread arrives when the thread takes its messages; each step is
    // taken before the next is routed, as a member's hand gives the thread time to.
    auto pump = [] {
        MSG msg;
        while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessage(&msg);
        return true;
    };
    // Presses at from, moves halfway and then to to, and releases there, taking the thread's
    // messages after each step; false as soon as an injection fails.
    auto drag = [&](POINT from, POINT to) {
        POINT middle{(from.x + to.x) / 2, (from.y + to.y) / 2};
        return desktop::MouseButton(WM_LBUTTONDOWN, from) && pump() && desktop::MouseMove(middle) && pump() &&
               desktop::MouseMove(to) && pump() && desktop::MouseButton(WM_LBUTTONUP, to) && pump();
    };
    pump();
    SetWindowText(box.edit, "첫째 줄\r둘째 줄");
    const LONG length = 9; // "첫째 줄", the paragraph mark, "둘째 줄"
    RECT r;
    GetWindowRect(box.edit, &r);
    // Screen points: start is 2 pixels into the first line, first_line_end near the box's right
    // edge on that line, past its text.
    const POINT start{r.left + 2, r.top + 5}, first_line_end{r.right - 5, r.top + 5};
    struct Case {
        const char* what;
        POINT from, to;
        CHARRANGE selection;
    };
    // No two presses in a row at one point: that would be a double click.
    const Case cases[] = {
        {"along the first line", start, first_line_end, {0, 4}},
        {"back from the end, out to the left", {r.right - 5, r.bottom - 3}, {r.left - 40, r.top + 5}, {0, length}},
        {"down to the second line", start, {r.right - 5, r.bottom - 3}, {0, length}},
        {"a click without a drag", first_line_end, first_line_end, {4, 4}},
        {"out below the box", start, {r.left + 2, r.bottom + 50}, {0, 5}},
    };
    // Dragging from the second line's end out to the left of the box still selects back to 0, as
    // the capture keeps the mouse with the control; below the box the drag stops at the second
    // line's start, 4 + 1 = 5, just after the first line's mark.
    for (const Case& c : cases) {
        ASSERT_TRUE(drag(c.from, c.to)) << c.what;
        CHARRANGE got = box.Selection();
        EXPECT_EQ(got.cpMin, c.selection.cpMin) << c.what;
        EXPECT_EQ(got.cpMax, c.selection.cpMax) << c.what;
        EXPECT_EQ(GetCapture(), nullptr) << c.what << ": the release lets the mouse go";
    }
    // The last drag left 0 to 5 selected; moving with no button down must leave it so.
    ASSERT_TRUE(desktop::MouseMove({r.left + 2, r.bottom - 3}) && pump());
    EXPECT_EQ(box.Selection().cpMax, 5) << "a move without the button selects nothing";
    // A press captures the mouse for the control.
    ASSERT_TRUE(desktop::MouseButton(WM_LBUTTONDOWN, first_line_end) && pump());
    EXPECT_EQ(GetCapture(), box.edit);
    // Taking the capture to the parent and releasing it leaves the control without capture while
    // its button is still marked down.
    SetCapture(box.parent);
    ReleaseCapture();
    // Client points far right and then far left on the first line; a control still dragging would
    // extend the selection to them.
    box.Send(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(180, 5));
    box.Send(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(2, 5));
    EXPECT_EQ(box.Selection().cpMin, 4) << "a drag whose capture was taken away selects no further";
    // Releases the injected press, so the button is up again for later tests.
    ASSERT_TRUE(desktop::MouseButton(WM_LBUTTONUP, first_line_end) && pump());
}

TEST(RichEdit, AsksItsParentForTheSizeItsTextNeeds)
{
    // A 10 by 10 read-only single-line box; its requests give the size its text needs, not its
    // own.
    Box stamp(ES_READONLY, WS_EX_TRANSPARENT, {10, 10});
    // EM_SETEVENTMASK returns the mask it replaces, which is empty for a new control.
    EXPECT_EQ(stamp.Send(EM_SETEVENTMASK, 0, ENM_REQUESTRESIZE), 0);
    // Asks for a notice at once, with no text yet.
    stamp.Send(EM_REQUESTRESIZE);
    ASSERT_EQ(g_requests.size(), 1u);
    stamp.Send(WM_SETTEXT, 0, reinterpret_cast<LPARAM>("zunt.example"));
    ASSERT_EQ(g_requests.size(), 2u);
    EXPECT_GT(g_requests[1].right, g_requests[0].right + 40); // a single line grows across
    EXPECT_EQ(g_requests[1].bottom, g_requests[0].bottom);

    // Multiline and 110 wide, so long text wraps instead of widening.
    Box box(ES_MULTILINE, WS_EX_TRANSPARENT, {110, 40});
    box.Send(EM_SETEVENTMASK, 0, ENM_REQUESTRESIZE);
    box.Type(u"가");
    // first counts notices so far; g_requests[first - 1] is the one from the single syllable.
    size_t first = g_requests.size();
    ASSERT_GE(first, 1u);
    box.Type(u"나다라마바사아자차카타파하 가나다라마바사아자차카타파하");
    ASSERT_GT(g_requests.size(), first);
    EXPECT_EQ(g_requests.back().right, 110);                        // wraps at its width
    EXPECT_GT(g_requests.back().bottom, g_requests[first - 1].bottom); // and grows down
    size_t before = g_requests.size();
    // Clearing the mask stops the notices.
    box.Send(EM_SETEVENTMASK, 0, 0);
    box.Type(u"가나다");
    EXPECT_EQ(g_requests.size(), before); // no notices without the mask
}

TEST(RichEdit, RendersARangeIntoAnyDeviceContext)
{
    Box box(ES_MULTILINE, WS_EX_TRANSPARENT, {220, 80});
    CHARFORMAT big = Format(CFM_FACE | CFM_SIZE | CFM_COLOR | CFM_BOLD, CFE_BOLD, 280, RGB(30, 60, 160), "굴림");
    box.Send(EM_SETCHARFORMAT, SCF_DEFAULT, reinterpret_cast<LPARAM>(&big));
    box.Send(WM_SETTEXT, 0, reinterpret_cast<LPARAM>("첫째 줄\n둘째 줄"));

    BITMAPINFO info{};
    // 200 by 100 pixels with a negative height, so rows run top down at 32 bits each, matching
    // pixels[y * 200 + x].
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), 200, -100, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HBITMAP dib = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, dib);
    auto* pixels = static_cast<std::uint32_t*>(bits);
    // White with a zero top byte; a pixel counts as inked when its low 24 bits differ from white.
    std::fill(pixels, pixels + 200 * 100, 0x00FFFFFFu);
    // Twips at 96 pixels an inch are 15 per pixel: 200 pixels is 3000 twips.
    auto twips = [](int px) { return static_cast<LONG>(px * 1440 / 96); };
    // Target and render DC are the same memory DC; rc and rcPage cover the whole bitmap and {0,
    // -1} asks for the whole text.
    FORMATRANGE range{dc, dc, {0, 0, twips(200), twips(100)}, {0, 0, twips(200), twips(100)}, {0, -1}};
    // The return is the first position not rendered: 4 + 1 + 4 = 9 is past the end.
    EXPECT_EQ(box.Send(EM_FORMATRANGE, TRUE, reinterpret_cast<LPARAM>(&range)), 9); // the whole text
    int inked = 0;
    for (int i = 0; i < 200 * 100; ++i)
        inked += (pixels[i] & 0xFFFFFF) != 0xFFFFFF;
    EXPECT_GT(inked, 100);
    FORMATRANGE first_line{dc, dc, {0, 0, twips(200), twips(30)}, {0, 0, twips(200), twips(30)}, {0, -1}};
    // FALSE only measures; 30 pixels down hold the first line, so it stops at 5, the second line's
    // start.
    EXPECT_EQ(box.Send(EM_FORMATRANGE, FALSE, reinterpret_cast<LPARAM>(&first_line)), 5); // "첫째 줄" and its mark
    FORMATRANGE past{dc, dc, {0, 0, twips(200), twips(100)}, {0, 0, twips(200), twips(100)}, {50, 60}};
    // Positions beyond the text are cut to its end, 9.
    EXPECT_EQ(box.Send(EM_FORMATRANGE, FALSE, reinterpret_cast<LPARAM>(&past)), 9); // clamped to the text
    // A null lparam returns 0.
    EXPECT_EQ(box.Send(EM_FORMATRANGE, FALSE, 0), 0);
    // Draws the last formatted band into range.rc; only its success is checked.
    EXPECT_TRUE(box.Send(EM_DISPLAYBAND, 0, reinterpret_cast<LPARAM>(&range.rc)));
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(dib);
}

TEST(RichEdit, IsDrawnTransparentlyWithItsFormats)
{
    // ES_NOHIDESEL keeps the selection drawn although the control has no focus.
    Box box(ES_MULTILINE | ES_NOHIDESEL, WS_EX_TRANSPARENT, {300, 120});
    CHARFORMAT base = Format(CFM_FACE | CFM_SIZE, 0, 240, 0, "굴림");
    box.Send(EM_SETCHARFORMAT, SCF_DEFAULT, reinterpret_cast<LPARAM>(&base));
    box.Send(WM_SETTEXT, 0, reinterpret_cast<LPARAM>("오늘의 사진\n바다와 하늘이 참 파랗네요"));
    // "오늘의 사진" is six characters, the space included, so 0 to 6 is the first line; the second line
    // starts at 7, after the mark.
    box.Select(0, 6);
    CHARFORMAT title = Format(CFM_BOLD | CFM_COLOR | CFM_SIZE, CFE_BOLD, 320, RGB(190, 40, 40));
    box.Send(EM_SETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&title));
    // In "바다와 하늘이 참 파랗네요", from 7, positions 11 to 13 are "하늘" and 17 to 19 "파랗".
    box.Select(11, 13);
    CHARFORMAT blue = Format(CFM_UNDERLINE | CFM_COLOR, CFE_UNDERLINE, 0, RGB(30, 80, 200));
    box.Send(EM_SETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&blue));
    box.Select(17, 19);
    // Paints the parent and the control now, before the capture reads the surface.
    UpdateWindow(box.parent);
    desktop::Image image;
    std::string error;
    ASSERT_TRUE(desktop::CaptureWindow(box.parent, &image));
    // The control spans 20 to 320 across and 20 to 140 down in the parent, so (310, 25) lies
    // inside it, right of the first line's text; finding the parent's erase colour there shows the
    // control drew no background.
    EXPECT_EQ(image.pixels[static_cast<size_t>(25) * image.width + 310] & 0xFFFFFF, 0xFFF4D6u); // the parent shows through
    // Writes the capture as a PNG into the picture folder; error holds the reason if the write
    // fails.
    EXPECT_TRUE(WritePng(testsupport::PictureFolder() + "/rich-edit.png", image, &error)) << error;
}
