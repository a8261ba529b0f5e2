// The output files: the size ladder, each mode's files and names, Direct mode's formats, the
// file-size query, failures, leftovers and the preview's steps.

#include <QvImgZunt/output/COutputFiles.h>
#include <QvImgZunt/output/CPreview.h>
#include <QvImgZunt/output/OutputLimits.h>
#include <QvImgZunt/output/tests/OutputTestSupport.h>
#include <QvImgZunt/pool/PoolLimits.h>

#include <platform/base/Errors.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sys/time.h>

using namespace win;
using namespace outtest;

namespace {

// 100 MiB (104,857,600 bytes), a bound that no test picture comes near, so the ladder keeps its
// first quality of 95 in a single try.
constexpr DWORD kLarge = 100u << 20;

// Each path in the list must end with ';'. For "a;b;" the loop yields "a" and "b" and leaves start
// at 4, the string's size. A trailing piece with no ';' after it is dropped and fails the check.
// An empty string gives no paths and passes.
std::vector<std::string> Split(const std::string& paths)
{
    std::vector<std::string> out;
    std::size_t start = 0;
    for (std::size_t end; (end = paths.find(';', start)) != std::string::npos; start = end + 1)
        out.push_back(paths.substr(start, end - start));
    EXPECT_EQ(start, paths.size()) << "every path is followed by ;";
    return out;
}

// Default-constructed entries, one for each picture the fake composite draws, so that the two
// counts agree.
std::vector<OutputPicture> Pictures(int count)
{
    return std::vector<OutputPicture>(static_cast<std::size_t>(count));
}

// Each test gets its own temporary folder and three pictures of 400x300, 350x500 and 320x240.
// Their largest width and height, 400 and 500, give the Flash name "_0400x0500.swf".
class OutputFiles : public ::testing::Test {
protected:
    Prefix prefix;
    FakeComposite three{{{400, 300, 0x3070B0}, {350, 500, 0xB04030}, {320, 240, 0x40A050}}};
};

} // namespace

// The bound picks the first quality of 95, 90, ... 10 whose file fits; at 10 the file stays.
TEST_F(OutputFiles, LadderStopsAtTheFirstQualityThatFits)
{
    // With the huge bound the first rung already fits, so at95 is the size of picture 0 at quality
    // 95.
    COutputFiles probe(three, Pictures(3), prefix.TempFolder(), kLarge);
    const std::string path = prefix.TempFolder() + "probe.jpg";
    const DWORD at95 = probe.SaveJpegWithinLimit(path, 10, 95, 0).size;
    // A bound of 1 byte fits no rung, so the ladder ends at 10 and keeps that file; at10 is its
    // size.
    const DWORD at10 = COutputFiles(three, Pictures(3), prefix.TempFolder(), 1).SaveJpegWithinLimit(path, 10, 95, 0).size;
    ASSERT_GT(at95, at10);
    struct Case {
        DWORD bound;
        int quality, most_encodings;
    } cases[] = {{at95, 95, 1}, {at95 - 1, 90, 6}, {1, 10, 6}, {at10 - 1, 10, 6}, {at10, 10, 6}};
    for (const Case& c : cases) {
        COutputFiles files(three, Pictures(3), prefix.TempFolder(), c.bound);
        const JpegLadderResult r = files.SaveJpegWithinLimit(path, 10, 95, 0);
        EXPECT_TRUE(r.written);
        EXPECT_EQ(r.quality, c.quality) << "bound " << c.bound;
        EXPECT_LE(r.encodings, c.most_encodings) << "bound " << c.bound;
        // The reported size must be the size of the file on disk, not an estimate.
        EXPECT_EQ(r.size, QueryFileSize(path));
    }
    // Any bound: the quality is the one the ladder tried step by step would have kept.
    for (DWORD bound = at10; bound <= at95; bound += (at95 - at10) / 7) {
        COutputFiles files(three, Pictures(3), prefix.TempFolder(), bound);
        const JpegLadderResult r = files.SaveJpegWithinLimit(path, 10, 95, 0);
        COutputFiles unbounded(three, Pictures(3), prefix.TempFolder(), kLarge);
        int stepwise = 95;
        while (stepwise > 10 && unbounded.SaveJpegWithinLimit(path, stepwise, stepwise, 0).size > bound)
            stepwise -= 5;
        EXPECT_EQ(r.quality, stepwise) << "bound " << bound;
    }
}

// Fine noise gives sizes that rise at some rungs. The answer is still the first quality from the
// top whose file fits, never a lower one past a rung that rose.
TEST_F(OutputFiles, LadderKeepsTheFirstQualityThatFitsWhereSizesRise)
{
    // A single 16x16 grey picture with noise seed 37, so every pixel comes from the generator
    // instead of the smooth texture.
    FakeComposite noise{{{16, 16, 0x808080, false, 37}}};
    const std::string path = prefix.TempFolder() + "noise.jpg";
    std::vector<DWORD> sizes; // each quality's file, written alone
    for (int quality = 95; quality >= 10; quality -= 5)
        sizes.push_back(COutputFiles(noise, Pictures(1), prefix.TempFolder(), kLarge)
                            .SaveJpegWithinLimit(path, quality, quality, 0)
                            .size);
    // 95 down to 10 in steps of 5 is 18 qualities.
    ASSERT_EQ(sizes.size(), 18u);
    // Read from 10 up to 95, sorted sizes would mean that every lower quality is no larger. The
    // test has something to prove only when at least one rung breaks that order.
    ASSERT_FALSE(std::is_sorted(sizes.rbegin(), sizes.rend())) << "the fixture's sizes fall at every rung";
    // Each rung's own size is used as a bound. The expected answer is the first rung from the top
    // whose size fits, which can be above the rung the bound came from. With sizes 900, 700 and
    // 800 at 95, 90 and 85, a bound of 800 expects 90 and 700 bytes.
    for (const DWORD bound : sizes) {
        const auto fits = std::find_if(sizes.begin(), sizes.end(), [&](DWORD size) { return size <= bound; });
        const int rung = static_cast<int>(fits - sizes.begin());
        COutputFiles files(noise, Pictures(1), prefix.TempFolder(), bound);
        const JpegLadderResult r = files.SaveJpegWithinLimit(path, 10, 95, 0);
        EXPECT_TRUE(r.written);
        EXPECT_EQ(r.quality, 95 - 5 * rung) << "bound " << bound;
        EXPECT_EQ(r.size, *fits) << "bound " << bound;
        // The trial count is every rung from 95 down to the one kept.
        EXPECT_EQ(r.trials, rung + 1) << "bound " << bound;
    }
}

// A missing file reports 0 and is not created by the query; a five-byte file reports 5.
TEST_F(OutputFiles, QueryFileSizeNeverMakesAFile)
{
    const std::string missing = prefix.TempFolder() + "missing.jpg";
    EXPECT_EQ(QueryFileSize(missing), 0u);
    EXPECT_FALSE(std::filesystem::exists(prefix.Linux(missing)));
    ASSERT_TRUE(WriteFile(prefix.Linux(prefix.TempFolder() + "five.bin"), {1, 2, 3, 4, 5}));
    EXPECT_EQ(QueryFileSize(prefix.TempFolder() + "five.bin"), 5u);
}

// Normal and Simple modes write each picture as edited, the merged view one sheet, Flash one
// movie named for its stage; stubs are gone afterwards and the JPEGs match their composites.
TEST_F(OutputFiles, EachModeWritesItsFiles)
{
    struct Case {
        int mode;
        bool merged;
        std::vector<std::string> suffixes;
    } cases[] = {
        {MODE_NORMAL, false, {".jpg", ".jpg", ".jpg"}},
        {MODE_SIMPLE, false, {".jpg", ".jpg", ".jpg"}},
        {MODE_NORMAL, true, {".jpg"}},
        {MODE_FLASH, false, {"_0400x0500.swf"}},
    };
    // 60,000 bytes: each JPEG must fit it. The movie is only checked to exist and be non-empty.
    constexpr DWORD kBound = 60000;
    for (const Case& c : cases) {
        COutputFiles files(three, Pictures(3), prefix.TempFolder(), kBound);
        std::string paths;
        ASSERT_EQ(files.SaveAllFiles(c.mode, c.merged, paths), S_OK);
        const std::vector<std::string> names = Split(paths);
        ASSERT_EQ(names.size(), c.suffixes.size()) << paths;
        for (std::size_t i = 0; i < names.size(); i++) {
            const std::string& name = names[i];
            ASSERT_GT(name.size(), c.suffixes[i].size());
            EXPECT_EQ(name.substr(name.size() - c.suffixes[i].size()), c.suffixes[i]);
            const std::string stub = name.substr(0, name.size() - c.suffixes[i].size());
            // The stub, the name without its suffix, starts with the temp folder and "zts" and
            // must not remain once the real file exists.
            EXPECT_EQ(stub.rfind(prefix.TempFolder() + "zts", 0), 0u) << name;
            EXPECT_FALSE(std::filesystem::exists(prefix.Linux(stub))) << "stub left: " << stub;
            EXPECT_GT(QueryFileSize(name), 0u);
            if (c.mode == MODE_FLASH)
                continue;
            EXPECT_LE(QueryFileSize(name), kBound);
            ImageSurface composite;
            ASSERT_TRUE(three.Compose(c.merged ? IPictureComposite::kMerged : static_cast<int>(i), composite));
            // A PSNR above 30 dB against picture i's composite, or against the merged sheet, ties
            // each file to its own picture and order.
            EXPECT_GT(Psnr(prefix.Linux(name), composite), 30.0) << name;
        }
    }
}

TEST_F(OutputFiles, NoPictureWritesNothing)
{
    FakeComposite none{{}};
    for (int mode : {MODE_NORMAL, MODE_DIRECT, MODE_FLASH, MODE_SIMPLE}) {
        COutputFiles files(none, {}, prefix.TempFolder(), kLarge);
        // Set to "x" first, so the check below shows that the call clears it.
        std::string paths = "x";
        EXPECT_EQ(files.SaveAllFiles(mode, false, paths), S_OK);
        EXPECT_EQ(paths, "");
    }
    // No stub or file is left behind either.
    EXPECT_TRUE(prefix.TempFiles().empty());
}

// Direct mode judges a file by its bytes: a GIF is passed on whatever its size, a real JPEG under
// the bound is passed on, anything else (a BMP under a JPEG's name, a JPEG at the bound) becomes
// a JPEG that fits.
TEST_F(OutputFiles, DirectModePassesOnOrConverts)
{
    ImageSurface picture;
    ASSERT_TRUE(three.Compose(0, picture));
    const std::string folder = prefix.TempFolder();
    ASSERT_TRUE(picture.SaveJpeg(prefix.Linux(folder + "photo.jpg").c_str(), 95));
    const DWORD jpeg_size = QueryFileSize(folder + "photo.jpg");
    // ImageMagick's convert makes a GIF of the photo and a BMP3 under a .jpg name, and must exit
    // with 0.
    ASSERT_EQ(std::system(("convert '" + prefix.Linux(folder + "photo.jpg") + "' '" + prefix.Linux(folder + "anim.gif") +
                           "' && convert '" + prefix.Linux(folder + "photo.jpg") + "' 'BMP3:" +
                           prefix.Linux(folder + "bitmap.jpg") + "'")
                              .c_str()),
              0);
    const DWORD gif_size = QueryFileSize(folder + "anim.gif");
    struct Case {
        const char* file;
        DWORD bound;
        const char* suffix;
        bool same_bytes;
    } cases[] = {
        {"anim.gif", gif_size / 2, ".gif", true},
        {"photo.jpg", jpeg_size + 1, ".jpg", true},
        {"photo.jpg", jpeg_size, ".jpg", false},
        {"bitmap.jpg", kLarge, ".jpg", false},
    };
    for (const Case& c : cases) {
        // With no composite pictures, a converted file can only come from decoding the source
        // file, which the PSNR against picture 0 confirms.
        FakeComposite no_documents{{}};
        std::vector<OutputPicture> pictures{{folder + c.file, 0, 1.0}};
        COutputFiles files(no_documents, pictures, folder, c.bound);
        std::string paths;
        ASSERT_EQ(files.SaveAllFiles(MODE_DIRECT, false, paths), S_OK) << c.file;
        const std::vector<std::string> names = Split(paths);
        ASSERT_EQ(names.size(), 1u);
        EXPECT_EQ(names[0].substr(names[0].size() - 4), c.suffix) << c.file;
        const auto written = ReadFile(prefix.Linux(names[0]));
        const auto source = ReadFile(prefix.Linux(folder + c.file));
        EXPECT_EQ(written == source, c.same_bytes) << c.file << " bound " << c.bound;
        if (!c.same_bytes) {
            ASSERT_GE(written.size(), 2u);
            // 0xFF 0xD8 is the JPEG start-of-image marker.
            EXPECT_EQ(written[0], 0xFF) << c.file << " is a JPEG now";
            EXPECT_EQ(written[1], 0xD8);
            EXPECT_LE(written.size(), c.bound);
            EXPECT_GT(Psnr(prefix.Linux(names[0]), picture), 30.0);
        }
    }
}

// A picture that cannot be written fails the call: no path reaches the page, and what the call
// had written already is gone.
TEST_F(OutputFiles, AFailedFileFailsTheCallAndLeavesNothing)
{
    // The middle picture's Compose fails, after the first picture's file may already have been
    // written.
    FakeComposite second_broken{{{200, 100, 0x3070B0}, {200, 100, 0xB04030, true}, {200, 100, 0x40A050}}};
    COutputFiles files(second_broken, Pictures(3), prefix.TempFolder(), kLarge);
    std::string paths;
    EXPECT_EQ(files.SaveAllFiles(MODE_NORMAL, false, paths), E_FAIL);
    EXPECT_EQ(paths, "");
    EXPECT_TRUE(prefix.TempFiles().empty());

    // A Direct-mode picture whose source file does not exist fails the same way.
    std::vector<OutputPicture> vanished{{prefix.TempFolder() + "gone.jpg", 0, 1.0}};
    COutputFiles direct(second_broken, vanished, prefix.TempFolder(), kLarge);
    EXPECT_EQ(direct.SaveAllFiles(MODE_DIRECT, false, paths), E_FAIL);
    EXPECT_EQ(paths, "");
    EXPECT_TRUE(prefix.TempFiles().empty());
}

// Only output old enough that no live control can still be handing it out is swept; anything
// younger may be what another page is about to upload.
TEST_F(OutputFiles, LeftoversOfEarlierRunsAreRemoved)
{
    // A fixed clock passed to the sweep, so the ages below do not depend on when the test runs.
    const long long now = 2000000000;
    const long long old = output::kLeftoverAgeSeconds + 60;
    struct Case {
        const char* name;
        long long age; // seconds before now
        bool removed;
    } cases[] = {
        {"zts1F.tmp", old, true},
        {"zts2B.tmp.jpg", old, true},
        {"ztsC.tmp_0400x0300.swf", old, true},
        {"ztp9.tmp", old, true},
        {"ztt1A.tmp", old, false},
        {"photo.jpg", old, false},
        {"ztsnotes.txt", old, false},
        {"zts3C.tmp", 5, false},
        {"zts4D.tmp.jpg", output::kLeftoverAgeSeconds - 60, false},
        {"ztp5E.tmp", 0, false},
    };
    for (const Case& c : cases) {
        const std::string file = prefix.Linux(prefix.TempFolder() + c.name);
        WriteFile(file, {1});
        // Access and modification times are both set to now minus the case's age.
        const struct timeval times[2] = {{static_cast<time_t>(now - c.age), 0}, {static_cast<time_t>(now - c.age), 0}};
        ASSERT_EQ(utimes(file.c_str(), times), 0) << c.name;
    }
    RemoveLeftoverOutput(prefix.TempFolder(), now);
    const std::vector<std::string> left = prefix.TempFiles();
    for (const Case& c : cases)
        EXPECT_EQ(std::find(left.begin(), left.end(), c.name) == left.end(), c.removed) << c.name;
}

namespace {

// Records each message as "caption: text" instead of showing it, and answers 1.
struct RecordedNotices : CImagePool::Prompts {
    int CaptionedMessage(HWND, const char* text, const char* caption, UINT) override
    {
        notices.push_back(std::string(caption) + ": " + text);
        return 1;
    }
    std::vector<std::string> notices;
};

} // namespace

// The preview shows the page for the mode with its argument, and its file is gone afterwards,
// also when the page could not be shown (which is said once).
TEST_F(OutputFiles, PreviewShowsItsPageAndFreesItsFile)
{
    struct Case {
        int mode;
        HRESULT shown;
        const char* page;
        const char* info_prefix; // after the stub path
        std::size_t notices;
    } cases[] = {
        {MODE_NORMAL, S_OK, "preview.html", ";W: 400 H: 300 &nbsp;&nbsp;&nbsp; File Size: ", 0},
        {MODE_FLASH, S_OK, "previewswf.html", ";400;500;W: 400 H: 500 &nbsp;&nbsp;&nbsp; File Size: ", 0},
        {MODE_NORMAL, E_FAIL, "preview.html", ";W: 400 H: 300", 1},
        {MODE_FLASH, E_FAIL, "previewswf.html", ";400;500;", 1},
    };
    for (const Case& c : cases) {
        COutputFiles files(three, Pictures(3), prefix.TempFolder(), kLarge);
        RecordedNotices notices;
        CPreview preview(files, notices, nullptr, "C:\\Program Files\\Zunt\\QvImgZunt.dll");
        std::string url, argument, options;
        bool file_there = false;
        // The fake dialog keeps what it was given and checks that the file named before the first
        // ';' exists while the dialog is up.
        preview.SetShowDialog([&](const std::string& u, const std::string& a, const std::string& o) {
            url = u, argument = a, options = o;
            file_there = QueryFileSize(a.substr(0, a.find(';'))) > 0;
            return c.shown;
        });
        preview.Show(c.mode, 0);
        EXPECT_EQ(url, std::string("res://C:\\Program Files\\Zunt\\QvImgZunt.dll/") + c.page);
        const std::string stub = argument.substr(0, argument.find(';'));
        EXPECT_EQ(stub.rfind(prefix.TempFolder() + "ztp", 0), 0u) << argument;
        EXPECT_EQ(argument.compare(stub.size(), std::strlen(c.info_prefix), c.info_prefix), 0) << argument;
        EXPECT_TRUE(file_there);
        EXPECT_EQ(notices.notices.size(), c.notices);
        if (c.notices) {
            EXPECT_EQ(notices.notices[0], "VuRazer: Internet Explorer가 올바르게 설치되어 있지 않습니다");
        }
        // The file is gone after Show returns, whether or not the dialog opened.
        EXPECT_TRUE(prefix.TempFiles().empty()) << "the preview's file is gone";
    }
}

TEST_F(OutputFiles, PreviewOfNothing)
{
    FakeComposite none{{}};
    COutputFiles files(none, {}, prefix.TempFolder(), kLarge);
    RecordedNotices notices;
    CPreview preview(files, notices, nullptr, "QvImgZunt.dll");
    int shown = 0;
    preview.SetShowDialog([&](const std::string&, const std::string&, const std::string&) { return ++shown, S_OK; });
    // Direct mode has nothing to preview and stays silent. Normal mode with no pictures gives one
    // notice and never opens the dialog.
    preview.Show(MODE_DIRECT, 0);
    EXPECT_TRUE(notices.notices.empty());
    preview.Show(MODE_NORMAL, 0);
    EXPECT_EQ(notices.notices, (std::vector<std::string>{"VuRazer: 이미지를 등록하세요"}));
    EXPECT_EQ(shown, 0);
    EXPECT_TRUE(prefix.TempFiles().empty());
}

// Both cases fit a width of w + 75 and a height of h + 50 with a floor of 300 by 250: 580x700
// gives 655 by 750, while 100x100 stays at the floor.
TEST(PreviewDialog, SizeFollowsThePicture)
{
    EXPECT_EQ(CPreview::DialogOptions(100, 100),
              "dialogWidth:300px; dialogHeight:250px; resizable:yes; scroll:yes; help:no");
    EXPECT_EQ(CPreview::DialogOptions(580, 700),
              "dialogWidth:655px; dialogHeight:750px; resizable:yes; scroll:yes; help:no");
}
