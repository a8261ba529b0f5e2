// The open-file and colour dialogs, answered by the desktop tool and by clicks from another
// thread, as a test of a program answers them, over a small folder in the prefix's drive C:.

#include <platform/kernel/Handles.h>
#include <tests/support/PictureFolder.h>
#include <platform/kernel/Path.h>
#include <platform/kernel/Sync.h>
#include <platform/kernel/Thread.h>
#include <platform/resources/Resource.h>
#include <platform/user/CommonDialogs.h>
#include <platform/user/Controls.h>
#include <platform/user/Injection.h>
#include <platform/user/User.h>
#include <platform/user/WindowSurface.h>
#include <tests/support/ChildProcess.h>
#include <tests/support/FreshSession.h>
#include <tools/desktop/PngWriter.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

using namespace win;

namespace {

// Binding the reference makes testsupport::SessionRoot run during static initialisation, before
// any test body runs; the variable itself is not read afterwards.
[[maybe_unused]] const std::string& g_root = testsupport::SessionRoot();

// The initial directory of every request and the start of every expected path. MakeFolder creates
// it on the host through ToLinuxPath.
constexpr const char* kFolder = "C:\\사진";
// Each description and pattern is NUL-terminated, and the literal's own final NUL makes the
// closing double NUL. The first pair is the one in force at start, which is why the list first
// shows three entries and only after picking the second pair shows all four.
constexpr char kFilter[] = "이미지 파일 (*.jpg; *.gif; *.bmp)\0*.jpg; *.gif; *.bmp\0모든 파일 (*.*)\0*.*\0";

// Lays out the folder every expectation depends on: a subfolder 여행, a.jpg, b.gif and 메모.txt at the
// top, and c.jpg inside 여행. Each file holds a single "x".
void MakeFolder()
{
    // The static flag means only the first call in the process touches the disk; later calls
    // return at once.
    static bool made = false;
    if (made)
        return;
    made = true;
    auto root = std::filesystem::path(*ToLinuxPath(kFolder));
    std::filesystem::create_directories(root / "여행");
    for (const char* name : {"a.jpg", "b.gif", "메모.txt", "여행/c.jpg"})
        std::ofstream(root / name) << "x";
}

// Returns the foreground window only if it is visible and of the dialog class, else nullptr. Steps
// that do GetDlgItem(TopDialog(), …) therefore reach nothing while a different window is in front.
// A class name longer than the 16-byte buffer is cut short and never matches.
HWND TopDialog()
{
    HWND dialog = GetForegroundWindow();
    char cls[16] = "";
    GetClassName(dialog, cls, sizeof cls);
    return dialog && IsWindowVisible(dialog) && std::string(cls) == WC_DIALOG ? dialog : nullptr;
}

// Polls up to 1000 times with a 5 ms sleep, so it gives up after at least five seconds. It pumps
// nothing, which suits the step thread: the dialog's own thread keeps running its modal loop
// meanwhile.
bool WaitFor(const std::function<bool()>& condition)
{
    for (int i = 0; i < 1000; ++i) {
        if (condition())
            return true;
        Sleep(5);
    }
    return false;
}

// The tool's path is put in front as the program to run, and the child's result from WaitPumping
// is returned. Callers through Desktop ignore it.
int Tool(std::vector<std::string> args)
{
    args.insert(args.begin(), DESKTOP_TOOL);
    testsupport::ChildProcess tool(args);
    return tool.WaitPumping();
}

// Text longer than the 512-byte buffer comes back cut short.
std::string Text(HWND hwnd)
{
    char text[512] = "";
    GetWindowText(hwnd, text, sizeof text);
    return text;
}

// Reads the selected entry of the folder combo box, the path the dialog is now showing. If nothing
// is selected, CB_GETLBTEXT fails and the empty buffer is returned.
std::string FolderShown()
{
    HWND box = GetDlgItem(TopDialog(), kOpenFileFolderId);
    auto index = SendMessage(box, CB_GETCURSEL, 0, 0);
    char text[MAX_PATH] = "";
    SendMessage(box, CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text));
    return text;
}

using Steps = std::vector<std::function<void()>>;

// Thread entry. It waits up to the WaitFor limit for a dialog to come to the front and returns 1
// without running any step if none does. Otherwise it runs each step in order on this thread and
// returns 0. Driven does not look at the result.
DWORD RunSteps(LPVOID param)
{
    auto* steps = static_cast<Steps*>(param);
    if (!WaitFor([] { return TopDialog() != nullptr; }))
        return 1;
    for (auto& step : *steps)
        step();
    return 0;
}

// Runs body (which shows a dialog) while the steps answer it from another thread.
template <class Body>
auto Driven(Steps steps, Body body)
{
    // The thread gets a pointer to the local steps. The loop below must therefore see the thread
    // end before this function returns and steps is destroyed. body blocks on this thread inside
    // the dialog's modal loop.
    HANDLE thread = CreateThread(nullptr, 0, RunSteps, &steps, 0, nullptr);
    auto result = body();
    // Once the dialog has closed, steps may still be running, for example a child tool or a wait.
    // Messages are dispatched whenever input arrives. Any other result ends the wait: the thread
    // signalled, 20 s passed, or the call failed.
    while (MsgWaitForMultipleObjects(1, &thread, FALSE, 20000, QS_ALLINPUT) == WAIT_OBJECT_0 + 1) {
        MSG msg;
        while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessage(&msg);
    }
    CloseHandle(thread);
    return result;
}

// The arguments are captured by value, because the lambda runs later on the step thread.
std::function<void()> Desktop(std::vector<std::string> args)
{
    return [args] { Tool(args); };
}

// What the desktop tool's set-text and press do, done from this process: most cases take this
// shorter way, a few go through the tool itself.
std::function<void()> Name(std::string text)
{
    // Fills the file-name field. SetDlgItemText sends, so the text is in place before the next
    // step runs.
    return [text] { SetDlgItemText(TopDialog(), kOpenFileNameId, text.c_str()); };
}

std::function<void()> Click(int id)
{
    // Posting returns at once. The step thread is thus not held while the click is handled, for
    // example by an overwrite question's own modal loop.
    return [id] { PostMessage(GetDlgItem(TopDialog(), id), BM_CLICK, 0, 0); };
}

// Waits for the dialog to show the folder, after a command that enters one.
std::function<void()> Shows(std::string folder)
{
    // The wait's result is dropped. If the folder never shows, the next steps simply run against
    // whatever is there.
    return [folder] { WaitFor([&] { return TopDialog() && FolderShown() == folder; }); };
}

struct OpenResult {
    BOOL ok = FALSE;
    DWORD error = 0;
    std::string file; // with its NULs up to the double NUL
    // nFileOffset and nFileExtension: byte positions in the file buffer where the name and the
    // extension start.
    WORD offset = 0, extension = 0;
    std::string title;
};

// Runs one open or save request over kFolder with a zeroed buffer of size bytes, the dialog
// answered by steps. The outcome and the extended error are copied into an OpenResult.
OpenResult Open(DWORD flags, Steps steps, DWORD size = 1024, LPOFNHOOKPROC hook = nullptr, bool save = false)
{
    MakeFolder();
    std::vector<char> file(size, '\0');
    char title[MAX_PATH] = "";
    OPENFILENAME request{};
    request.lStructSize = sizeof request;
    request.lpstrFilter = kFilter;
    request.lpstrFile = file.data();
    request.nMaxFile = size;
    request.lpstrFileTitle = title;
    request.nMaxFileTitle = sizeof title;
    request.lpstrInitialDir = kFolder;
    // The expected results show .jpg being added to a bare name, for example a typed "a" becoming
    // "C:\사진\a.jpg".
    request.lpstrDefExt = "jpg;bmp;gif";
    request.Flags = flags;
    request.lpfnHook = hook;
    OpenResult out;
    out.ok = Driven(std::move(steps), [&] { return save ? GetSaveFileName(&request) : GetOpenFileName(&request); });
    // Read at once, before anything else can change the common-dialog error.
    out.error = CommDlgExtendedError();
    // Scans for the first double NUL, so a multi-select result keeps its inner NULs. For example,
    // "C:\사진", NUL, "a.jpg", NUL, "b.gif" stays in one string. After a cancel the buffer is still
    // all zeros, so end stays 0 and file is empty. The bound end + 1 < size stops at the buffer's
    // last byte if no double NUL is found.
    size_t end = 0;
    while (end + 1 < file.size() && !(file[end] == '\0' && file[end + 1] == '\0'))
        ++end;
    out.file.assign(file.data(), end);
    out.offset = request.nFileOffset;
    out.extension = request.nFileExtension;
    out.title = title;
    return out;
}

// Flags shared by the open tests: explorer style, resizable, several files allowed, and only
// existing files accepted.
constexpr DWORD kPoolFlags = OFN_EXPLORER | OFN_ENABLESIZING | OFN_HIDEREADONLY | OFN_ALLOWMULTISELECT | OFN_FILEMUSTEXIST;

} // namespace

// Each case's steps are run in order from the step thread. The paths are UTF-8, three bytes per
// Hangul syllable, so "C:\사진\" is 3 + 6 + 1 = 10 bytes: the name starts at 10 and after "a." the
// extension starts at 12. With "여행\" added the name starts at 17. For several files, nFileOffset
// points just past the folder's NUL, and there is no extension or title. In "the list", index 2
// under the image filter is b.gif. LB_SETCURSEL does not notify, so LBN_SELCHANGE is posted by
// hand and the name field is awaited before OK.
TEST(OpenFileDialogs, ReturnWhatIsTypedOrChosenInTheWindowsForms)
{
    using namespace std::string_literals;
    struct Case {
        const char* name;
        Steps steps;
        std::string file;
        WORD offset, extension;
        std::string title;
    } cases[] = {
        {"one name", {Desktop({"set-text", "1152", "a.jpg"}), Desktop({"press", "1"})}, "C:\\사진\\a.jpg", 10, 12, "a.jpg"},
        {"the default extension", {Name("a"), Click(IDOK)}, "C:\\사진\\a.jpg", 10, 12, "a.jpg"},
        {"several in quotes", {Name("\"a.jpg\" \"b.gif\""), Click(IDOK)},
         "C:\\사진\0a.jpg\0b.gif"s, 10, 0, ""},
        {"a typed path", {Name("c:\\사진\\여행\\c.jpg"), Click(IDOK)}, "C:\\사진\\여행\\c.jpg", 17, 19, "c.jpg"},
        {"a folder, then a name", {Name("여행"), Click(IDOK), Shows("C:\\사진\\여행"),
                                   Name("c.jpg"), Click(IDOK)},
         "C:\\사진\\여행\\c.jpg", 17, 19, "c.jpg"},
        {"the list", {[] { SendMessage(GetDlgItem(TopDialog(), kOpenFileListId), LB_SETCURSEL, 2, 0); },
                      [] { PostMessage(TopDialog(), WM_COMMAND, MAKEWPARAM(kOpenFileListId, LBN_SELCHANGE), 0); },
                      [] { WaitFor([] { return Text(GetDlgItem(TopDialog(), kOpenFileNameId)) == "b.gif"; }); },
                      Click(IDOK)},
         "C:\\사진\\b.gif", 10, 12, "b.gif"},
    };
    for (const Case& c : cases) {
        // Open takes its steps by value, so each case's const steps are copied.
        OpenResult r = Open(kPoolFlags, c.steps);
        EXPECT_TRUE(r.ok) << c.name;
        EXPECT_EQ(r.file, c.file) << c.name;
        EXPECT_EQ(r.offset, c.offset) << c.name;
        EXPECT_EQ(r.extension, c.extension) << c.name;
        EXPECT_EQ(r.title, c.title) << c.name;
    }
}

// Save requests with an overwrite question. A name that already exists brings a box with Yes and
// No. Yes accepts the file; No returns to the save dialog for another name, and "b2" then gains
// the default extension. Only the first case records the caption, which is checked once after the
// loop.
TEST(SaveFileDialogs, TakeANewNameAndAskBeforeReplacingAFile)
{
    std::string caption;
    auto question = [] { WaitFor([] { return TopDialog() && GetDlgItem(TopDialog(), IDYES); }); };
    // After the question the dialog is found by its caption: the closed box leaves no foreground
    // window behind it.
    auto find = [](int id) {
        // Walks every top-level window of the dialog class and returns the first visible one that
        // has a child with the given id.
        for (HWND w = nullptr; (w = FindWindowEx(nullptr, w, WC_DIALOG, nullptr));)
            if (IsWindowVisible(w) && GetDlgItem(w, id))
                return w;
        return HWND{};
    };
    auto saving = [&] { return find(kOpenFileNameId); };
    // Waits until the save dialog can be found again and no window holding a No button remains.
    auto back = [&] { WaitFor([&] { return saving() && !find(IDNO); }); };
    auto name_again = [&](std::string text) {
        // Captures saving by reference; the lambda lives until the end of the test, so it outlives
        // every step that uses it.
        return [&, text] { SetDlgItemText(saving(), kOpenFileNameId, text.c_str()); };
    };
    auto save_again = [&] { PostMessage(GetDlgItem(saving(), IDOK), BM_CLICK, 0, 0); };
    struct Case {
        const char* name;
        Steps steps;
        BOOL ok;
        std::string file;
    } cases[] = {
        {"a new name takes the default extension",
         {[&] { caption = Text(TopDialog()); }, Name("새 사진"), Click(IDOK)}, TRUE, "C:\\사진\\새 사진.jpg"},
        {"an existing file after Yes", {Name("a.jpg"), Click(IDOK), question, Click(IDYES)}, TRUE, "C:\\사진\\a.jpg"},
        {"No keeps the dialog for another name",
         {Name("a.jpg"), Click(IDOK), question, Click(IDNO), back, name_again("b2"), save_again}, TRUE,
         "C:\\사진\\b2.jpg"},
        {"cancelled", {Click(IDCANCEL)}, FALSE, ""},
    };
    for (const Case& c : cases) {
        // OFN_OVERWRITEPROMPT is what raises the question in the second and third cases. The error
        // must be 0 even for the cancelled case.
        OpenResult r = Open(OFN_EXPLORER | OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY, c.steps, 1024,
                            nullptr, true);
        EXPECT_EQ(r.ok, c.ok) << c.name;
        EXPECT_EQ(r.file, c.file) << c.name;
        EXPECT_EQ(r.error, 0u) << c.name;
    }
    EXPECT_EQ(caption, "다른 이름으로 저장");
}

// Pressing the button labelled 취소 through the tool gives FALSE with error 0, a plain cancel. A
// missing name brings a message box that leaves the dialog open: its text is read, the box is
// closed with OK, and the steps wait for it to go before cancelling.
TEST(OpenFileDialogs, CancelOrRefuseWithTheWindowsErrors)
{
    OpenResult cancelled = Open(kPoolFlags, {Desktop({"press", "취소"})});
    EXPECT_FALSE(cancelled.ok);
    EXPECT_EQ(cancelled.error, 0u);

    // A name that does not exist is refused with a message, and the dialog stays.
    std::string message;
    OpenResult missing = Open(kPoolFlags, {Name("없음.jpg"), Click(IDOK),
                                           [&] {
                                               WaitFor([] { return GetDlgItem(TopDialog(), kMessageBoxTextId) != nullptr; });
                                               message = Text(GetDlgItem(TopDialog(), kMessageBoxTextId));
                                           },
                                           Click(IDOK), [] { WaitFor([] { return !GetDlgItem(TopDialog(), kMessageBoxTextId); }); },
                                           Desktop({"press", "취소"})});
    EXPECT_FALSE(missing.ok);
    EXPECT_EQ(message, "C:\\사진\\없음.jpg\n파일이 없습니다. 파일 이름이 올바른지 확인하십시오.");

    // "C:\사진\a.jpg" needs 15 bytes plus its NUL, 16 in all, which does not fit in 8. The call
    // fails with FNERR_BUFFERTOOSMALL and puts the needed size at the start of the buffer; 16 fits
    // in its first byte.
    OpenResult small = Open(kPoolFlags, {Name("a.jpg"), Click(IDOK)}, 8);
    EXPECT_FALSE(small.ok);
    EXPECT_EQ(small.error, FNERR_BUFFERTOOSMALL);
    EXPECT_EQ(static_cast<unsigned char>(small.file[0]), 16u); // the bytes of "C:\사진\a.jpg" and its NUL

    // Requests refused before any window appears, so no steps are needed: a struct size one short,
    // a hook flag with no hook, and a template flag naming resource 999, which cannot be found. A
    // null request is refused as a wrong size.
    struct Bad {
        DWORD size, flags;
        LPCSTR hook_template;
        DWORD error;
    } bad[] = {
        {sizeof(OPENFILENAME) - 1, 0, nullptr, CDERR_STRUCTSIZE},
        {sizeof(OPENFILENAME), OFN_ENABLEHOOK, nullptr, CDERR_NOHOOK},
        {sizeof(OPENFILENAME), OFN_ENABLETEMPLATE, MAKEINTRESOURCE(999), CDERR_FINDRESFAILURE},
    };
    for (const Bad& b : bad) {
        char file[64] = "";
        OPENFILENAME request{};
        request.lStructSize = b.size;
        request.lpstrFile = file;
        request.nMaxFile = sizeof file;
        request.Flags = b.flags;
        request.lpTemplateName = b.hook_template;
        EXPECT_FALSE(GetOpenFileName(&request));
        EXPECT_EQ(CommDlgExtendedError(), b.error);
    }
    EXPECT_FALSE(GetOpenFileName(nullptr));
    EXPECT_EQ(CommDlgExtendedError(), CDERR_STRUCTSIZE);
}

// Seen is static because the hook must be captureless to convert to LPOFNHOOKPROC, so it cannot
// capture locals. It is reset for each run. The second notice is the first CDN_FOLDERCHANGE, after
// CDN_INITDONE, so the resize to 550 by 530 happens while the dialog starts. The first CDN_FILEOK
// is refused through DWLP_MSGRESULT, so OK has to be pressed twice and CDN_FILEOK appears twice.
// Picking the second filter adds the CDN_TYPECHANGE and lets 메모.txt show, making four entries.
TEST(OpenFileDialogs, ListTheFilteredFilesAndTellTheHook)
{
    struct Seen {
        std::vector<UINT> notices;
        HWND parent = nullptr;
        bool refused = false;
        SIZE resized{};
    };
    static Seen seen;
    seen = Seen{};
    auto hook = [](HWND hook, UINT message, WPARAM, LPARAM lparam) -> INT_PTR {
        if (message == WM_INITDIALOG)
            seen.parent = GetParent(hook);
        if (message != WM_NOTIFY)
            return FALSE;
        UINT code = reinterpret_cast<const OFNOTIFY*>(lparam)->hdr.code;
        seen.notices.push_back(code);
        if (code == CDN_FOLDERCHANGE && seen.notices.size() == 2) {
            // As the image pool does: thumbnails asked of the shell view, and a bigger dialog.
            SendDlgItemMessage(GetParent(hook), kOpenFileListId, WM_COMMAND, 28717, 0);
            SetWindowPos(GetParent(hook), nullptr, 0, 0, 550, 530, SWP_NOMOVE | SWP_NOZORDER);
        }
        if (code == CDN_FILEOK && !seen.refused) {
            seen.refused = true;
            SetWindowLongPtr(hook, DWLP_MSGRESULT, 1);
            return TRUE;
        }
        return FALSE;
    };
    int images = 0, everything = 0;
    std::string picture = testsupport::PictureFolder() + "/open-file.png";
    bool written = false;
    // Counts the entries in the dialog's file list box.
    auto count = [] { return static_cast<int>(SendMessage(GetDlgItem(TopDialog(), kOpenFileListId), LB_GETCOUNT, 0, 0)); };
    OpenResult r = Open(kPoolFlags | OFN_ENABLEHOOK,
                        {[&] { images = count(); },
                         [&] {
                             RECT w;
                             GetWindowRect(TopDialog(), &w);
                             seen.resized = {w.right - w.left, w.bottom - w.top};
                         },
                         Desktop({"pick", "1136", "1"}),
                         [&] { WaitFor([&] { return (everything = count()) == 4; }); },
                         Name("메모.txt"),
                         [&] {
                             SendMessage(GetDlgItem(TopDialog(), kOpenFileListId), LB_SETCURSEL, 3, 0);
                             Sleep(50); // let it paint
                             desktop::Image image;
                             std::string error;
                             written = desktop::CaptureWindow(TopDialog(), &image) && WritePng(picture, image, &error);
                         },
                         Click(IDOK), Desktop({"press", "1"})},
                        1024, hook);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.file, "C:\\사진\\메모.txt");
    EXPECT_EQ(images, 3); // 여행, a.jpg, b.gif
    EXPECT_EQ(everything, 4);
    EXPECT_EQ(seen.resized.cx, 550);
    EXPECT_EQ(seen.resized.cy, 530);
    EXPECT_NE(seen.parent, nullptr);
    EXPECT_TRUE(seen.refused);
    std::vector<UINT> expected{CDN_INITDONE, CDN_FOLDERCHANGE, CDN_TYPECHANGE, CDN_FILEOK, CDN_FILEOK};
    EXPECT_EQ(seen.notices, expected);
    EXPECT_TRUE(written);
}

namespace {

// custom is handed to the dialog as its custom-colour array, so the dialog's changes are read back
// from here.
struct ColourResult {
    BOOL ok = FALSE;
    DWORD error = 0;
    COLORREF colour = 0;
    COLORREF custom[kColorCustomCount]{};
};

// Every custom slot starts white. The aggregate fills CHOOSECOLOR in field order: size, owner,
// instance, rgbResult = initial, custom colours, flags, data, hook, template.
ColourResult Colour(DWORD flags, COLORREF initial, Steps steps)
{
    ColourResult out;
    for (int i = 0; i < kColorCustomCount; ++i)
        out.custom[i] = RGB(255, 255, 255);
    CHOOSECOLOR request{sizeof request, nullptr, nullptr, initial, out.custom, flags, 0, nullptr, nullptr};
    out.ok = Driven(std::move(steps), [&] { return ChooseColor(&request); });
    out.error = CommDlgExtendedError();
    out.colour = request.rgbResult;
    return out;
}

// Treats the control as a grid 8 cells wide, each cell 24 by 20 pixels, and clicks a cell's
// centre. Index 28 is column 4, row 3, at r.left + 108, r.top + 70.
void ClickSwatch(int id, int index)
{
    RECT r;
    GetWindowRect(GetDlgItem(TopDialog(), id), &r);
    desktop::Click({r.left + (index % 8) * 24 + 12, r.top + (index / 8) * 20 + 10});
}

// Unsigned, with no success flag, so text that cannot be read gives 0.
UINT Shown(int id) { return GetDlgItemInt(TopDialog(), id, nullptr, FALSE); }

} // namespace

// CC_RGBINIT shows the initial red in the boxes, and basic swatch 28 gives pure blue. In the
// second run the boxes are typed, then the colour is added to the custom colours: only slot 0
// changes and slot 1 stays white. Custom swatch 9 still holds white, so choosing it returns white.
// A cancel leaves rgbResult at its initial value even after a swatch was clicked.
TEST(ColourDialogs, ChooseFromTheGridsOrTheBoxesAndKeepCustomColours)
{
    UINT red = 0, green = 0, blue = 0;
    bool written = false;
    std::string picture = testsupport::PictureFolder() + "/choose-color.png";
    ColourResult grid = Colour(CC_RGBINIT | CC_FULLOPEN, RGB(255, 0, 0),
                               {[&] { red = Shown(kColorRedId), green = Shown(kColorGreenId), blue = Shown(kColorBlueId); },
                                [] { ClickSwatch(kColorBasicId, 28); },
                                [&] {
                                    Sleep(50); // let it paint
                                    desktop::Image image;
                                    std::string error;
                                    written = desktop::CaptureWindow(TopDialog(), &image) && WritePng(picture, image, &error);
                                },
                                Click(IDOK)});
    EXPECT_EQ(red, 255u); // the initial colour is shown
    EXPECT_EQ(green, 0u);
    EXPECT_EQ(blue, 0u);
    EXPECT_TRUE(grid.ok);
    EXPECT_EQ(grid.colour, RGB(0, 0, 255));
    EXPECT_TRUE(written);

    ColourResult typed = Colour(CC_FULLOPEN, 0,
                                {Desktop({"set-text", "706", "18"}),
                                 [] { SetDlgItemText(TopDialog(), kColorGreenId, "52"), SetDlgItemText(TopDialog(), kColorBlueId, "86"); },
                                 Click(kColorAddCustomId), Desktop({"press", "1"})});
    EXPECT_TRUE(typed.ok);
    EXPECT_EQ(typed.colour, RGB(18, 52, 86));
    EXPECT_EQ(typed.custom[0], RGB(18, 52, 86));
    EXPECT_EQ(typed.custom[1], RGB(255, 255, 255));

    ColourResult custom = Colour(0, 0, {[] { ClickSwatch(kColorCustomId, 9); }, Click(IDOK)});
    EXPECT_EQ(custom.colour, RGB(255, 255, 255));

    ColourResult cancelled = Colour(CC_RGBINIT, RGB(1, 2, 3), {[] { ClickSwatch(kColorBasicId, 0); }, Click(IDCANCEL)});
    EXPECT_FALSE(cancelled.ok);
    EXPECT_EQ(cancelled.error, 0u);
    EXPECT_EQ(cancelled.colour, RGB(1, 2, 3));
}

// A struct four bytes too long, a null custom-colour array, and a hook flag with no hook are each
// refused with their own error. A null request counts as a wrong size.
TEST(ColourDialogs, RefuseBadRequests)
{
    COLORREF custom[kColorCustomCount]{};
    struct Case {
        DWORD size;
        COLORREF* custom;
        DWORD flags;
        DWORD error;
    } cases[] = {
        {sizeof(CHOOSECOLOR) + 4, custom, 0, CDERR_STRUCTSIZE},
        {sizeof(CHOOSECOLOR), nullptr, 0, CDERR_INITIALIZATION},
        {sizeof(CHOOSECOLOR), custom, CC_ENABLEHOOK, CDERR_NOHOOK},
    };
    for (const Case& c : cases) {
        CHOOSECOLOR request{c.size, nullptr, nullptr, 0, c.custom, c.flags, 0, nullptr, nullptr};
        EXPECT_FALSE(ChooseColor(&request));
        EXPECT_EQ(CommDlgExtendedError(), c.error);
    }
    EXPECT_FALSE(ChooseColor(nullptr));
    EXPECT_EQ(CommDlgExtendedError(), CDERR_STRUCTSIZE);
}
