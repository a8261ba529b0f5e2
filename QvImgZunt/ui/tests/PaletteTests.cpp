// The palette and its panels driven as a member drives them, with injected mouse and keyboard
// input on the editor's window; what reaches the documents and the canvas is checked.

#include "PaletteHost.h"

#include <QvImgZunt/document/CBrushMask.h>
#include <QvImgZunt/document/CClipart.h>
#include <QvImgZunt/document/CFrame.h>
#include <QvImgZunt/document/CImageDocument.h>
#include <QvImgZunt/document/CQvBalloonItem.h>
#include <QvImgZunt/document/CTextBox.h>

#include <platform/base/Tick.h>
#include <platform/gdi/Gdi.h>
#include <platform/kernel/Sync.h>
#include <platform/user/CommonDialogs.h>
#include <platform/user/Controls.h>
#include <platform/user/Dialog.h>
#include <platform/user/Injection.h>
#include <platform/user/User.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <sys/stat.h>

using namespace win;
using namespace palette_test;

namespace {

class DesktopSession : public ::testing::Environment {
public:
    void SetUp() override
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "qvimg-ui-XXXXXX").string();
        root_ = mkdtemp(pattern.data()) ? pattern : std::string();
        chmod(root_.c_str(), 0700);
        std::filesystem::create_directories(root_ + "/desktop");
        chmod((root_ + "/desktop").c_str(), 0700);
        std::filesystem::create_directories(root_ + "/prefix/drive_c");
        setenv("ZUNT_DESKTOP", (root_ + "/desktop").c_str(), 1);
        setenv("ZUNT_PREFIX", (root_ + "/prefix").c_str(), 1);
    }
    void TearDown() override
    {
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }

private:
    std::string root_;
};
[[maybe_unused]] auto* const g_session = ::testing::AddGlobalTestEnvironment(new DesktopSession);

class Palette : public ::testing::Test {
protected:
    void Open(int mode = 0, const std::string& sign = "", int pictures = 1)
    {
        host_ = std::make_unique<PaletteHost>(mode, sign);
        ASSERT_TRUE(host_->Ready());
        for (int i = 0; i < pictures; i++)
            ASSERT_EQ(host_->Pool().AddPicture(WritePicture("photo" + std::to_string(i) + ".jpg", 320 - 20 * i,
                                                            220 - 10 * i, i + 1)),
                      CImagePool::ADD_OK);
        if (pictures) {
            ASSERT_EQ(host_->Document(), host_->Pool().GetDocument(pictures - 1));
        }
        Pump();
    }
    void TearDown() override { host_.reset(); }

    CMenuPalette& P() { return host_->Palette(); }
    CCanvas& Canvas() { return host_->Canvas(); }
    CImageDocument& Doc() { return *host_->Document(); }
    HWND Child(int id) { return GetDlgItem(host_->m_hWnd, id); }
    bool ClickTab(int id) { return ClickAt(CentreOf(P().Tab(id)->m_hWnd)); }
    bool ClickButton(CBitmapButton* b) { return b && ClickAt(CentreOf(b->m_hWnd)); }
    bool ClickChild(int id) { return ClickAt(CentreOf(Child(id))); }
    // Opens a drop-down list and moves its choice with the keys, then closes it.
    bool Choose(HWND combo, std::initializer_list<int> keys)
    {
        RECT r;
        GetWindowRect(combo, &r);
        // The field, not the height kept for the dropped list.
        if (!ClickAt({(r.left + r.right) / 2, r.top + 8}) || !Keys(keys))
            return false;
        return Keys({VK_RETURN});
    }
    // A point of the panel-relative rectangle of the current tool panel.
    POINT InPanel(int x, int y) const
    {
        const RECT& r = host_->Palette().ToolRect();
        return {r.left + x, r.top + y};
    }

    std::unique_ptr<PaletteHost> host_;
};

struct TabCase {
    int id;
    const char* name;
    bool (CMenuPalette::*is_tool)();
    int canvas_mode;
};

TEST_F(Palette, TabsSwitchThePanelAndTheCanvasTool)
{
    Open(0, "", 2);
    EXPECT_EQ(P().CurrentTool(), IDC_TAB_TEXT);
    EXPECT_EQ(P().Tab(IDC_TAB_TEXT)->Images().normal, 1);
    const TabCase cases[] = {
        {IDC_TAB_PAINT, "paint", &CMenuPalette::IsPaintTool, TOOL_PAINT},
        {IDC_TAB_BALLOON, "balloon", &CMenuPalette::IsBalloonTool, TOOL_SELECT},
        {IDC_TAB_STICKER, "sticker", &CMenuPalette::IsStickerTool, TOOL_SELECT},
        {IDC_TAB_EFFECT, "effect", nullptr, TOOL_SELECT},
        {IDC_TAB_FRAME, "frame", nullptr, TOOL_SELECT},
        {IDC_TAB_TEXT, "text", &CMenuPalette::IsTextTool, TOOL_SELECT},
    };
    int previous = IDC_TAB_TEXT;
    for (const TabCase& c : cases) {
        ASSERT_TRUE(ClickTab(c.id)) << c.name;
        EXPECT_EQ(P().CurrentTool(), c.id) << c.name;
        if (c.is_tool) {
            EXPECT_TRUE((P().*c.is_tool)()) << c.name;
        }
        EXPECT_EQ(Canvas().GetToolMode(), c.canvas_mode) << c.name;
        EXPECT_EQ(P().Tab(c.id)->Images().normal, 1) << c.name;
        EXPECT_EQ(P().Tab(previous)->Images().normal, 0) << c.name;
        ASSERT_TRUE(Screenshot(host_->m_hWnd, std::string("qvimg-palette-") + c.name + ".png")) << c.name;
        previous = c.id;
    }
    // Only the current panel's windows show: the text panel's face combo, not the balloon's.
    EXPECT_TRUE(IsWindowVisible(P().Text().Settings().face));
    EXPECT_FALSE(IsWindowVisible(P().Balloon().Settings().face));
    EXPECT_FALSE(IsWindowVisible(P().Balloon().Trackbar()));
    // A click on the current tab changes nothing: the canvas keeps its tool.
    ASSERT_TRUE(ClickTab(IDC_TAB_PAINT));
    ASSERT_EQ(Canvas().GetToolMode(), TOOL_PAINT);
    ASSERT_TRUE(ClickTab(IDC_TAB_PAINT));
    EXPECT_EQ(Canvas().GetToolMode(), TOOL_PAINT);
}

TEST_F(Palette, TheModeDecidesTheColumnTheMergeBoxAndTheSizes)
{
    struct Case {
        int mode;
        int top;
        bool merge_box;
        const char* first_size;
    };
    const Case cases[] = {{0, 117, true, "원본크기"}, {1, 117, false, "580px"}, {2, 117, false, "580px"},
                          {3, 3, false, "원본크기"}};
    for (const Case& c : cases) {
        Open(c.mode, "", 0);
        EXPECT_EQ(P().TopRect().top, c.top) << c.mode;
        EXPECT_EQ(P().ToolRect().top, c.top + 65) << c.mode;
        EXPECT_EQ(IsWindowVisible(P().MergeBox()) != FALSE, c.merge_box) << c.mode;
        char first[32] = {};
        SendMessage(P().Top().SizeCombo(), CB_GETLBTEXT, 0, reinterpret_cast<LPARAM>(first));
        EXPECT_STREQ(first, c.first_size) << c.mode;
        EXPECT_EQ(P().GetOutputSize(), c.first_size[0] == '5' ? 580 : 0) << c.mode;
        EXPECT_EQ(P().ImageInfoText(), "W:0  H:0") << c.mode;
        host_.reset();
    }
    // Checked, then a mode without the sheet: the box goes and the merged state with it.
    Open(0, "", 0);
    ASSERT_TRUE(ClickAt(CentreOf(P().MergeBox())));
    EXPECT_EQ(P().GetMergeState(), 1);
    P().SetMode(2);
    EXPECT_EQ(P().GetMergeState(), 0);
    EXPECT_FALSE(IsWindowVisible(P().MergeBox()));
}

TEST_F(Palette, TheTopPanelTurnsSizesUndoesAndReverts)
{
    Open();
    const int w = Doc().GetImageWidth(), h = Doc().GetImageHeight();
    EXPECT_EQ(P().ImageInfoText(), "W:" + std::to_string(w) + " H:" + std::to_string(h));
    struct Step {
        int button;
        int width, height;
    };
    const Step steps[] = {{108, h, w}, {105, w, h}, {106, h, w}, {107, w, h}};
    for (const Step& s : steps) {
        ASSERT_TRUE(ClickButton(P().Top().Button(s.button))) << s.button;
        EXPECT_EQ(Doc().GetImageWidth(), s.width) << s.button;
        EXPECT_EQ(Doc().GetImageHeight(), s.height) << s.button;
    }
    // The last entry, 250px, then back to the picture's own size.
    ASSERT_TRUE(Choose(P().Top().SizeCombo(), {VK_END}));
    EXPECT_EQ(P().GetOutputSize(), 250);
    EXPECT_EQ(Doc().GetImageWidth(), 250);
    ASSERT_TRUE(Choose(P().Top().SizeCombo(), {VK_HOME}));
    EXPECT_EQ(Doc().GetImageWidth(), w);
    ASSERT_TRUE(ClickButton(P().Top().Button(108)));
    // Revert asks first; No keeps the edits, Yes drops them.
    host_->Recorded().answer = 7;
    ASSERT_TRUE(ClickButton(P().Top().Button(104)));
    EXPECT_EQ(Doc().GetImageWidth(), h);
    host_->Recorded().answer = 6;
    ASSERT_TRUE(ClickButton(P().Top().Button(104)));
    EXPECT_EQ(Doc().GetImageWidth(), w);
    ASSERT_EQ(host_->Recorded().messages.size(), 2u);
    EXPECT_NE(host_->Recorded().messages[0].find("초기 상태로"), std::string::npos);
    // The area tools.
    ASSERT_TRUE(ClickButton(P().Top().Button(109)));
    EXPECT_EQ(Canvas().GetToolMode(), TOOL_CROP);
    ASSERT_TRUE(ClickButton(P().Top().Button(142)));
    EXPECT_EQ(Canvas().GetToolMode(), TOOL_DRILL);
}

TEST_F(Palette, EffectBoxesSendTheirFlagsAndGreyAndSepiaExcludeEachOther)
{
    Open(0, "", 2);
    ASSERT_TRUE(ClickTab(IDC_TAB_EFFECT));
    CImageDocument* other = host_->Pool().GetDocument(0);
    ASSERT_TRUE(ClickAt(CentreOf(P().Effect().CheckBox(5))));
    EXPECT_EQ(Doc().Image().Effects(), 0x0008u);
    ASSERT_TRUE(ClickAt(CentreOf(P().Effect().CheckBox(6))));
    EXPECT_EQ(Doc().Image().Effects(), 0x0020u);
    EXPECT_EQ(SendMessage(P().Effect().CheckBox(5), BM_GETCHECK, 0, 0), static_cast<LRESULT>(BST_UNCHECKED));
    ASSERT_TRUE(ClickAt(CentreOf(P().Effect().CheckBox(1))));
    EXPECT_EQ(Doc().Image().Effects(), 0x0120u);
    EXPECT_EQ(other->Image().Effects(), 0u);
    ASSERT_TRUE(ClickButton(P().Effect().Button(140)));
    EXPECT_EQ(other->Image().Effects(), 0x0120u);
    // The boxes follow the picture the member turns to.
    P().SyncEffects(0x0401);
    EXPECT_EQ(P().Effect().CollectFlags(), 0x0401u);
    // The mosaic tool: the area is dragged, then a second click applies it.
    ASSERT_TRUE(ClickButton(P().Effect().Button(162)));
    EXPECT_EQ(Canvas().GetToolMode(), TOOL_MOSAIC);
    const int before = Doc().Commands().DoneCount();
    ASSERT_TRUE(DragAlong(OnCanvas(Canvas(), {20, 20}), OnCanvas(Canvas(), {90, 70})));
    ASSERT_TRUE(ClickAt(OnCanvas(Canvas(), {90, 70})));
    EXPECT_EQ(Doc().Commands().DoneCount(), before + 1);
    EXPECT_EQ(Canvas().GetToolMode(), TOOL_SELECT);
}

TEST_F(Palette, FramesGoToTheCurrentPictureOrToAll)
{
    Open(0, "", 2);
    ASSERT_TRUE(ClickTab(IDC_TAB_FRAME));
    CImageDocument* other = host_->Pool().GetDocument(0);
    const RECT cell = P().FramePanel().FrameGrid().ItemRect(1);
    ASSERT_TRUE(ClickAt(CentreOf(cell)));
    EXPECT_EQ(Doc().Image().Frame(), P().FramePanel().Frame(1));
    EXPECT_EQ(P().GetSelectedFrame(), P().FramePanel().Frame(1));
    EXPECT_EQ(other->Image().Frame(), P().GetDefaultFrame());
    ASSERT_TRUE(ClickButton(P().FramePanel().ApplyAllButton()));
    EXPECT_EQ(other->Image().Frame(), P().FramePanel().Frame(1));
    // The backgrounds are the merged sheet's: in the single view they neither show nor react.
    ASSERT_TRUE(ClickAt(CentreOf(P().FramePanel().BackgroundGrid().ItemRect(10))));
    EXPECT_EQ(P().GetSelectedBackground(), 0);
    // Hidden while another panel is current, the apply-to-all button stays hidden on return.
    ASSERT_TRUE(ClickTab(IDC_TAB_TEXT));
    P().ShowFramePanel(true);
    ASSERT_TRUE(ClickTab(IDC_TAB_FRAME));
    EXPECT_FALSE(IsWindowVisible(P().FramePanel().ApplyAllButton()->m_hWnd));
}

TEST_F(Palette, BrushesPaintAndErasersTakeThePaintAway)
{
    Open();
    ASSERT_TRUE(ClickTab(IDC_TAB_PAINT));
    // The red cell of the colour widget (second row, first column).
    const RECT& colours = P().Paint().Colours().Rect();
    ASSERT_TRUE(ClickAt({colours.left + 5, colours.top + 16}));
    EXPECT_EQ(P().GetPaintColor(), RGB(200, 0, 0));
    ASSERT_TRUE(ClickAt(CentreOf(P().Paint().Brushes().ItemRect(5))));
    ASSERT_NE(P().GetBrushMask(), nullptr);
    EXPECT_EQ(P().GetBrushMask()->kind_, BRUSH_SOLID);
    const POINT from{40, 60}, to{160, 60};
    ASSERT_TRUE(DragAlong(OnCanvas(Canvas(), from), OnCanvas(Canvas(), to)));
    auto painted = [&](POINT p) {
        const ImageSurface& s = Doc().Paint().Surface();
        const RECT pr = Doc().Image().PictureRect();
        return s.Pixel(pr.left + p.x, pr.top + p.y);
    };
    EXPECT_EQ(painted({100, 60}) >> 24, 0xFFu);
    EXPECT_EQ(painted({100, 60}) & 0xFFFFFF, 0xC80000u);
    EXPECT_EQ(painted({100, 90}) >> 24, 0u);
    // An eraser clears the brush choice and takes the stroke away.
    ASSERT_TRUE(ClickAt(CentreOf(P().Paint().Erasers().ItemRect(103))));
    EXPECT_EQ(P().Paint().Brushes().Selected(), -1);
    ASSERT_NE(P().GetBrushMask(), nullptr);
    EXPECT_EQ(P().GetBrushMask()->kind_, BRUSH_ERASER);
    ASSERT_TRUE(DragAlong(OnCanvas(Canvas(), from), OnCanvas(Canvas(), to)));
    EXPECT_EQ(painted({100, 60}) >> 24, 0u);
    ASSERT_TRUE(ClickAt(CentreOf(P().Paint().Brushes().ItemRect(0))));
    EXPECT_EQ(P().Paint().Erasers().Selected(), -1);
}

TEST_F(Palette, TheTextSettingsGoToTheTextBoxBeingTyped)
{
    Open();
    HWND face = P().Text().Settings().face;
    char text[64] = {};
    SendMessage(face, CB_GETLBTEXT, SendMessage(face, CB_GETCURSEL, 0, 0), reinterpret_cast<LPARAM>(text));
    EXPECT_STREQ(text, "돋움");
    ASSERT_TRUE(ClickButton(P().Text().Button(160)));
    auto* box = dynamic_cast<CTextBox*>(Canvas().GetSelection());
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->GetTypeName(), "TEXTBOX");
    ASSERT_TRUE(Inject([] { return desktop::Type(u"안녕하세요"); }));
    ASSERT_FALSE(box->Text().Runs().empty());
    EXPECT_EQ(box->Text().Runs()[0].text, "안녕하세요");
    const int twips12 = box->Text().Runs()[0].format.twips;
    // While typing, the settings go to the selected characters: the member selects the word.
    ASSERT_TRUE(Inject([] { return desktop::Key(VK_SHIFT, true) && desktop::PressKey(VK_HOME) && desktop::Key(VK_SHIFT, false); }));
    ASSERT_TRUE(Choose(P().Text().Settings().size, {VK_DOWN}));
    std::string face_name;
    int size = 0;
    bool bold = false, italic = false;
    COLORREF colour = 0;
    P().GetTextFormat(face_name, size, bold, italic, colour);
    EXPECT_EQ(face_name, "돋움");
    ASSERT_EQ(size, 14);
    EXPECT_EQ(box->Text().Runs()[0].format.twips, twips12 * 14 / 12);
    ASSERT_TRUE(ClickButton(P().Text().Settings().toggles.at(132).get()));
    EXPECT_TRUE(box->Text().Runs()[0].format.bold);
    EXPECT_FALSE(box->Text().Runs()[0].format.italic);
    const RECT& colours = P().Text().Colours().Rect();
    ASSERT_TRUE(ClickAt({colours.left + 82, colours.top + 5}));
    EXPECT_EQ(box->Text().Runs()[0].format.colour, RGB(255, 220, 180));
    // The colour dialog's colour goes to the text as a cell's does.
    host_->Recorded().chosen = RGB(0, 100, 60);
    ASSERT_TRUE(ClickButton(&P().Text().Colours().MoreButton()));
    EXPECT_EQ(box->Text().Runs()[0].format.colour, RGB(0, 100, 60));
    ASSERT_FALSE(P().Text().Colours().Recent().empty());
    EXPECT_EQ(P().Text().Colours().Recent().back(), RGB(0, 100, 60));
    ASSERT_TRUE(Screenshot(host_->m_hWnd, "qvimg-palette-text-box.png"));
}

TEST_F(Palette, TheDomainStampNeedsADomainOfTheMembersOwn)
{
    struct Case {
        const char* sign;
        bool stamped;
    };
    const Case cases[] = {{"", false}, {"zunt.com", false}, {"blog.zunt.com/member", true}};
    for (const Case& c : cases) {
        Open(0, c.sign);
        ASSERT_TRUE(ClickChild(161)) << c.sign;
        EXPECT_EQ(Canvas().GetStampBox() != nullptr, c.stamped) << c.sign;
        EXPECT_EQ(host_->Recorded().pages.size(), c.stamped ? 0u : 1u) << c.sign;
        if (!c.stamped) {
            EXPECT_EQ(host_->Recorded().pages[0], "http://my.zunt.com/common/domain_failure.asp");
        }
        host_.reset();
    }
}

TEST_F(Palette, StickersAndBalloonsTakeThePanelsChoices)
{
    Open();
    ASSERT_TRUE(ClickTab(IDC_TAB_STICKER));
    ASSERT_TRUE(ClickAt(CentreOf(P().Sticker().Grid().ItemRect(32))));
    std::string name;
    P().GetClipartName(name);
    EXPECT_EQ(name, "G_CLIPART33");
    EXPECT_EQ(P().GetClipartKind(), 3);
    ASSERT_TRUE(ClickButton(P().Sticker().InsertButton()));
    auto* sticker = dynamic_cast<CClipart*>(Canvas().GetSelection());
    ASSERT_NE(sticker, nullptr);
    EXPECT_EQ(sticker->kind_, 3);
    const RECT sticker_rect = sticker->GetRect();
    auto centre = [](const RECT& r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; };
    // Clicking the sticker on the canvas brings its panel back.
    ASSERT_TRUE(ClickTab(IDC_TAB_TEXT));
    ASSERT_TRUE(ClickAt(OnCanvas(Canvas(), centre(sticker_rect))));
    EXPECT_EQ(Canvas().GetSelection(), sticker);
    EXPECT_EQ(P().CurrentTool(), IDC_TAB_STICKER);

    // With the sticker selected, the balloon panel's shapes change nothing on it.
    ASSERT_TRUE(ClickTab(IDC_TAB_BALLOON));
    ASSERT_TRUE(ClickAt(CentreOf(P().Balloon().Grid().ItemRect(2))));
    const RECT after = sticker->GetRect();
    EXPECT_TRUE(EqualRect(&sticker_rect, &after));
    ASSERT_TRUE(ClickButton(P().Balloon().InsertButton()));
    auto* box = dynamic_cast<CTextBox*>(Canvas().GetSelection());
    ASSERT_NE(box, nullptr);
    ASSERT_NE(box->Balloon(), nullptr);
    std::string shape;
    int tail = -1;
    BYTE alpha = 0;
    box->Balloon()->GetSettings(shape, tail, alpha);
    EXPECT_EQ(shape, "G_BALLOON3");
    ASSERT_TRUE(Inject([] { return desktop::Type(u"반가워요!"); }));
    struct Change {
        std::function<bool()> act;
        const char* name;
        int tail;
        BYTE alpha;
    };
    const Change changes[] = {
        {[&] { return ClickAt(CentreOf(P().Balloon().Grid().ItemRect(3))); }, "G_BALLOON4", 0, 255},
        {[&] { return Choose(P().Balloon().TailCombo(), {VK_DOWN}); }, "G_BALLOON4", 1, 255},
        {[&] { return ClickAt(CentreOf(P().Balloon().Trackbar())) && Keys({VK_END}); }, "G_BALLOON4", 1, 0},
    };
    for (const Change& c : changes) {
        if (c.alpha == 0) {
            ASSERT_TRUE(Screenshot(host_->m_hWnd, "qvimg-palette-balloon-box.png"));
        }
        ASSERT_TRUE(c.act()) << c.name;
        box->Balloon()->GetSettings(shape, tail, alpha);
        EXPECT_EQ(shape, c.name);
        EXPECT_EQ(tail, c.tail);
        EXPECT_EQ(alpha, c.alpha);
    }
    // Back from another panel, a click on the balloon shows the balloon panel with its settings.
    ASSERT_TRUE(ClickTab(IDC_TAB_TEXT));
    ASSERT_TRUE(ClickAt(OnCanvas(Canvas(), centre(box->GetRect()))));
    EXPECT_EQ(P().CurrentTool(), IDC_TAB_BALLOON);
    EXPECT_EQ(P().Balloon().Grid().Selected(), 3);
    EXPECT_EQ(SendMessage(P().Balloon().TailCombo(), CB_GETCURSEL, 0, 0), 1);
    EXPECT_EQ(SendMessage(P().Balloon().Trackbar(), TBM_GETPOS, 0, 0), 255);
}

TEST_F(Palette, TheMergedSheetOffersItsBackgrounds)
{
    Open(0, "", 3);
    ASSERT_TRUE(ClickTab(IDC_TAB_FRAME));
    ASSERT_TRUE(ClickAt(CentreOf(P().MergeBox())));
    ASSERT_TRUE(P().IsMergeView());
    // No own size for the sheet, and no apply-to-all button.
    char first[32] = {};
    SendMessage(P().Top().SizeCombo(), CB_GETLBTEXT, 0, reinterpret_cast<LPARAM>(first));
    EXPECT_STREQ(first, "580px");
    EXPECT_FALSE(IsWindowVisible(P().FramePanel().ApplyAllButton()->m_hWnd));
    ASSERT_TRUE(ClickAt(CentreOf(P().FramePanel().BackgroundGrid().ItemRect(10))));
    EXPECT_EQ(P().GetSelectedBackground(), 2);
    ASSERT_TRUE(Screenshot(host_->m_hWnd, "qvimg-palette-merged.png"));
}

// The open-file dialog once it can be driven: shown, with its name box and OK button. The test's
// own thread makes it while this waits, so it can be found half made, before its controls; a
// busy machine may take long to get that far.
namespace {

HWND WaitForOpenDialog()
{
    const DWORD start = GetTickCount();
    do {
        HWND dialog = FindWindow("#32770", nullptr);
        if (dialog && IsWindowVisible(dialog) && GetDlgItem(dialog, kOpenFileNameId) && GetDlgItem(dialog, IDOK))
            return dialog;
        Sleep(20);
    } while (GetTickCount() - start < 60000);
    return nullptr;
}

} // namespace

// The pool's add button opens the system's open-file dialog; several names chosen at once come
// in the dialog's order, and the dialog grows to its picture size once its first folder shows.
TEST_F(Palette, TheAddButtonTakesTheFilesChosenInTheDialog)
{
    Open(0, "", 0);
    for (int i = 0; i < 3; i++)
        WritePicture("pick" + std::to_string(i) + ".jpg", 200, 150, i);
    PostMessage(host_->m_hWnd, WM_COMMAND, IDC_POOL_ADD, 0);
    RECT dialog_rect{};
    ASSERT_TRUE(Inject([&] {
        HWND dialog = WaitForOpenDialog();
        if (!dialog)
            return false;
        HWND name = GetDlgItem(dialog, kOpenFileNameId);
        HWND ok = GetDlgItem(dialog, IDOK);
        // Into drive C: first, then the three names at once.
        const bool typed = name && ok && desktop::Click(CentreOf(name)) && desktop::Type(u"C:\\") &&
                           desktop::PressKey(VK_RETURN) && desktop::Click(CentreOf(name)) &&
                           desktop::Type(u"\"pick2.jpg\" \"pick0.jpg\" \"pick1.jpg\"");
        GetWindowRect(dialog, &dialog_rect);
        if (!typed || !desktop::Click(CentreOf(ok))) {
            // The dialog's loop runs on the test's thread: left open, it would hold it for good.
            PostMessage(dialog, WM_COMMAND, IDCANCEL, 0);
            return false;
        }
        return true;
    }));
    ASSERT_TRUE(PumpUntil([&] { return host_->Pool().GetCount() == 3; }, 30000));
    EXPECT_EQ(host_->Pool().Entry(0).path, "C:\\pick2.jpg");
    EXPECT_EQ(host_->Pool().Entry(1).path, "C:\\pick0.jpg");
    EXPECT_EQ(host_->Pool().Entry(2).path, "C:\\pick1.jpg");
    EXPECT_EQ(dialog_rect.right - dialog_rect.left, 550);
    EXPECT_EQ(dialog_rect.bottom - dialog_rect.top, 530);
}

// The grid keeps the order of a hash map of 17 buckets, newest first in a bucket; selecting by
// position and reading the position back follow it.
TEST(SelectionTool, PositionsFollowTheBucketOrder)
{
    CSelectionTool grid;
    grid.Init(nullptr, "B_NONE", {0, 0, 100, 100}, nullptr);
    for (int id : {0, 1, 17, 2, 34})
        grid.AddItem(id, {id % 10, 0, id % 10 + 1, 1});
    struct Case {
        int position, id;
    };
    for (const Case& c : {Case{0, 34}, Case{1, 17}, Case{2, 0}, Case{3, 1}, Case{4, 2}}) {
        grid.SelectAt(c.position);
        EXPECT_EQ(grid.Selected(), c.id) << c.position;
        EXPECT_EQ(grid.GetSelectedIndex(), c.position);
    }
    grid.ClearSelection(false);
    EXPECT_EQ(grid.GetSelectedIndex(), -1);
}

TEST(ColorPalette, RecentColoursHoldEightWithoutRepeats)
{
    CColorPalette colours;
    for (COLORREF c = 1; c <= 9; c++)
        colours.SetColor(c, false);
    EXPECT_EQ(colours.Recent(), (std::vector<COLORREF>{2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(colours.Current(), 0u);
    colours.SetColor(5, true);
    EXPECT_EQ(colours.Recent().size(), 8u);
    EXPECT_EQ(colours.Current(), 5u);
}

} // namespace
