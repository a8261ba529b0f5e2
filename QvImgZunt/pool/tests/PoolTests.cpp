#include <QvImgZunt/pool/CImagePool.h>

#include <platform/user/Dialog.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Records the callbacks as letters: a added, r removed, s selected (- for none), f freed, c count.
struct Recorder : CImagePool::CUserCallback {
    void OnImageAdded(ImageEntry& e) override { log += "a" + e.path.substr(e.path.size() - 1); }
    void OnImageRemoved(ImageEntry&) override { log += "r"; }
    void OnImageSelected(ImageEntry* e) override { log += e ? "s" : "s-"; }
    void OnImageFreed(ImageEntry&) override { freed++; }
    void OnImageCountChanged(int count) override { log += "c" + std::to_string(count); }
    std::string log;
    int freed = 0;
};

struct Prompts : CImagePool::Prompts {
    int Message(win::HWND, const char* text, win::UINT) override
    {
        messages.push_back(text);
        return answer;
    }
    bool ChooseFiles(win::HWND, std::vector<std::string>& out) override
    {
        out = files;
        return !files.empty();
    }
    void Explore(win::HWND) override { explored++; }
    std::vector<std::string> files, messages;
    int answer = win::IDYES;
    int explored = 0;
};




struct PoolTest : ::testing::Test {
    void SetUp() override
    {
        pool.Create(nullptr, MODE_NORMAL, 0, 0, 5, 10, &recorder);
        pool.SetPrompts(&prompts);
    }
    void Fill(int n)
    {
        for (int i = 0; i < n; i++)
            ASSERT_EQ(pool.AddPicture("color://200 180 100 30 20"), CImagePool::ADD_OK);
        recorder.log.clear();
    }
    Recorder recorder;
    Prompts prompts;
    CImagePool pool;
};

TEST_F(PoolTest, AddsUpToTenAndScrollsToTheNewest)
{
    Fill(5);
    EXPECT_EQ(pool.FirstVisible(), 0);
    ASSERT_EQ(pool.AddPicture("color://1 2 3 30 20"), CImagePool::ADD_OK);
    EXPECT_EQ(recorder.log, "a0sc6");
    EXPECT_EQ(pool.Current(), 5);
    EXPECT_EQ(pool.FirstVisible(), 1);
    ASSERT_TRUE(pool.GetSelectedItem()->thumbnail);
    EXPECT_EQ(pool.GetSelectedItem()->thumbnail->Width(), 78);
    Fill(4);
    EXPECT_EQ(pool.AddPicture("color://1 2 3 30 20"), CImagePool::ADD_FULL);
    EXPECT_EQ(pool.AddPicture("/nonexistent.jpg"), CImagePool::ADD_FULL);
    EXPECT_EQ(pool.GetCount(), 10);
    EXPECT_EQ(pool.Current(), 9);
    EXPECT_EQ(recorder.log, "");
}

TEST_F(PoolTest, RefusesWhatDoesNotDecode)
{
    EXPECT_EQ(pool.AddPicture("/nonexistent/picture.jpg"), CImagePool::ADD_UNREADABLE);
    EXPECT_EQ(pool.AddPicture("color://1 2 3"), CImagePool::ADD_UNREADABLE);
    EXPECT_EQ(pool.GetCount(), 0);
    EXPECT_EQ(recorder.log, "");
}

TEST_F(PoolTest, DeletingMovesTheCurrentPicture)
{
    Fill(3);
    pool.DeleteCurrent();
    EXPECT_EQ(pool.Current(), 1);
    EXPECT_EQ(recorder.log, "rsc2");
    Fill(0);
    pool.DeleteCurrent();
    pool.DeleteCurrent();
    EXPECT_EQ(pool.Current(), -1);
    EXPECT_EQ(recorder.log, "rsc1rs-c0");
    pool.DeleteCurrent();
    EXPECT_EQ(recorder.log, "rsc1rs-c0");
}

TEST_F(PoolTest, SwapsAndMovesPictures)
{
    for (int i = 1; i <= 4; i++)
        pool.AddPicture("color://1 2 3 30 2" + std::to_string(i));
    pool.Entry(1).effect = 3;
    pool.SwapPictures(1, 3);
    EXPECT_EQ(pool.Entry(3).path.back(), '2');
    EXPECT_EQ(pool.Entry(3).effect, 3);
    EXPECT_EQ(pool.Entry(1).path.back(), '4');
    EXPECT_EQ(pool.Current(), 3);
    pool.SwapPictures(3, 3);
    EXPECT_EQ(pool.Current(), 3);

    // Documents to find the entries by; moving without a document finds nothing.
    std::vector<CImageDocument*> docs;
    for (int i = 0; i < 4; i++) {
        auto image = std::make_unique<CImageLayer>();
        ImageSurface s;
        s.CreateFilled(0xFF808080, 4, 4);
        image->Init(s, {0, 0, 4, 4}, 0, nullptr);
        auto paint = std::make_unique<CPaintLayer>(nullptr, 4, 4, nullptr);
        pool.Entry(i).document = std::make_unique<CImageDocument>("", std::move(image), std::move(paint), nullptr);
        docs.push_back(pool.Entry(i).document.get());
    }
    struct Case {
        int index, kind;
        bool moved;
        int lands;
    } cases[] = {{3, 0, false, 3}, {3, 1, false, 3}, {0, 2, false, 0}, {0, 3, false, 0},
                 {0, 0, true, 3},  {3, 3, true, 0},  {1, 1, true, 2},  {2, 2, true, 1}};
    for (const Case& c : cases) {
        CImageDocument* d = pool.GetDocument(c.index);
        EXPECT_EQ(pool.MovePicture(d, c.kind), c.moved) << c.index << " kind " << c.kind;
        EXPECT_EQ(pool.GetDocument(c.lands), d) << c.index << " kind " << c.kind;
    }
    EXPECT_FALSE(pool.MovePicture(nullptr, 0));
}

TEST_F(PoolTest, FlashOptions)
{
    Fill(2);
    pool.Entry(0).effect = 5;
    pool.Entry(0).time = 4;
    pool.SetMode(MODE_FLASH);
    EXPECT_EQ(pool.Entry(0).effect, 0);
    EXPECT_DOUBLE_EQ(pool.GetDuration(0), 1.0);
    EXPECT_FALSE(pool.OnCommand(IDC_POOL_OPTION_FIRST + 1, 0));
    ASSERT_TRUE(pool.Option().shown);
    EXPECT_EQ(pool.Option().effect_items, 8);
    pool.ApplyOption(7, 4);
    EXPECT_EQ(pool.Entry(1).effect, 7);
    EXPECT_DOUBLE_EQ(pool.GetDuration(1), 3.0);
    pool.AddPicture("color://1 2 3 30 20");
    pool.OnCommand(IDC_POOL_OPTION_FIRST + 1, 0);
    EXPECT_EQ(pool.Option().effect_items, 7);
    EXPECT_EQ(pool.Option().effect_selection, 0);
    EXPECT_EQ(pool.Entry(1).effect, 7);
    pool.OnCommand(IDC_POOL_OPTION_FIRST + 1, 0);
    EXPECT_FALSE(pool.Option().shown);
    pool.SetMode(MODE_NORMAL);
    EXPECT_EQ(pool.Entry(1).effect, 7);
    EXPECT_FALSE(pool.OnCommand(IDC_POOL_OPTION_FIRST, 0));
    EXPECT_FALSE(pool.Option().shown);
}

TEST_F(PoolTest, TheAddButtonTakesEveryChosenFileUpToTheLimit)
{
    Fill(1);
    for (int i = 0; i < 12; i++)
        prompts.files.push_back(i == 2 ? "/nonexistent.gif" : "color://10 20 30 30 20");
    ASSERT_TRUE(pool.OnCommand(IDC_POOL_ADD, 0));
    EXPECT_EQ(pool.GetCount(), 10);
    ASSERT_EQ(prompts.messages.size(), 2u);
    EXPECT_EQ(prompts.messages[1], std::string("이미지는 10장까지 불러올 수 있습니다."));
    EXPECT_TRUE(pool.IsBatchOpen());
    EXPECT_EQ(pool.GetBatchIndex(), 10);
    EXPECT_EQ(pool.Current(), 1);
    EXPECT_EQ(pool.FirstVisible(), 0);
}

TEST_F(PoolTest, ButtonsAskAndScroll)
{
    EXPECT_TRUE(pool.OnCommand(IDC_POOL_SCROLL_RIGHT, 0));
    EXPECT_EQ(pool.FirstVisible(), 0);
    Fill(7);
    pool.SetCurrent(0);
    EXPECT_EQ(recorder.log, "s");
    pool.OnCommand(IDC_POOL_SCROLL_RIGHT, 0);
    pool.OnCommand(IDC_POOL_SCROLL_RIGHT, 0);
    pool.OnCommand(IDC_POOL_SCROLL_RIGHT, 0);
    EXPECT_EQ(pool.FirstVisible(), 2);
    EXPECT_EQ(pool.HitTestThumb({32 + 5, 30}), 2);
    EXPECT_EQ(pool.HitTestThumb({32 + 100 * 4 + 5, 30}), 6);
    EXPECT_EQ(pool.HitTestButton({560, 15}), IDC_POOL_ADD);
    prompts.answer = win::IDNO;
    pool.OnCommand(IDC_POOL_DELETE, 0);
    EXPECT_EQ(pool.GetCount(), 7);
    prompts.answer = win::IDYES;
    pool.OnCommand(IDC_POOL_DELETE, 0);
    EXPECT_EQ(pool.GetCount(), 6);
    pool.OnCommand(IDC_POOL_EXPLORE, 0);
    EXPECT_EQ(prompts.explored, 1);
}

TEST(Pool, FreesEveryEntryThroughItsOwner)
{
    Recorder recorder;
    {
        CImagePool pool;
        pool.Create(nullptr, MODE_SIMPLE, 0, 0, 5, 10, &recorder);
        pool.AddPicture("color://1 2 3 30 20");
        pool.AddPicture("color://1 2 3 30 20");
        EXPECT_FALSE(pool.Entry(0).thumbnail);
        EXPECT_EQ(pool.HitTestThumb({40, 30}), -1);
    }
    EXPECT_EQ(recorder.freed, 2);
}

} // namespace
