// The output files as a page gets them from the control: saveAllFiles in each mode on edited
// pictures (sizes within the bound, pixels against the composite, a GIF passed on byte for byte,
// a BMP converted), and the movie preview shown in its dialog, playing.

#include "EditorFixture.h"
#include <tests/support/PictureFolder.h>

#include <QvImgZunt/control/CCanvasComposite.h>
#include <QvImgZunt/control/CEditorView.h>
#include <QvImgZunt/document/CImageDocument.h>
#include <QvImgZunt/output/COutputFiles.h>
#include <QvImgZunt/output/tests/OutputTestSupport.h>

#include <platform/framework/OleDropTarget.h>
#include <platform/kernel/File.h>
#include <platform/kernel/Path.h>
#include <platform/user/User.h>
#include <platform/user/WindowSurface.h>
#include <tools/desktop/PngWriter.h>

#include <atomic>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

using namespace win;

namespace editor_test {
namespace {

// Each dropped picture gets a different colour, and the preview test looks for kColours[0] on
// screen.
const DWORD kColours[] = {0x3070B0, 0xB04030, 0x40A050};

// Splits a list where every path, the last included, ends in ';'. For example,
// "C:\a.jpg;C:\b.jpg;" gives two entries, and an empty string gives none.
std::vector<std::string> Split(const std::string& paths)
{
    std::vector<std::string> out;
    std::size_t start = 0;
    for (std::size_t end; (end = paths.find(';', start)) != std::string::npos; start = end + 1)
        out.push_back(paths.substr(start, end - start));
    // Fails when text follows the last ';', meaning the control did not end its list with one.
    EXPECT_EQ(start, paths.size());
    return out;
}

class OutputHost : public EditorFixture {
protected:
    // A textured picture of one colour, as a JPEG in the prefix; its Windows path.
    std::string Picture(const std::string& name, int width, int height, DWORD rgb)
    {
        ImageSurface s;
        // The surface starts white, then every pixel is overwritten with the colour varied by its
        // position.
        s.CreateFilled(0xFFFFFFFF, width, height);
        for (int y = 0; y < height; y++)
            for (int x = 0; x < width; x++)
                s.SetPixel(x, y, outtest::PictureColour(rgb, x, y));
        EXPECT_TRUE(s.SaveJpeg(LinuxPath(name).c_str(), 95));
        // The file is written through LinuxPath, but the control is handed the matching path under
        // C:\.
        return "C:\\" + name;
    }

    std::string Save(Control& c)
    {
        Variant paths;
        // saveAllFiles takes no arguments and returns all the written paths as one ';'-separated
        // string.
        EXPECT_EQ(Call(c.dispatch.Get(), u"saveAllFiles", {}, &paths), S_OK);
        return Text(paths);
    }

    static std::string Linux(const std::string& windows)
    {
        auto path = ToLinuxPath(windows);
        // A path that does not map gives an empty string, so the file checks after it fail instead
        // of reading an arbitrary file.
        return path ? *path : std::string();
    }
};

} // namespace

// Normal mode: each picture as edited (a frame, a sticker, text) within the bound; the merged
// view one sheet; Flash mode one movie of the largest size.
TEST_F(OutputHost, SaveAllFilesWritesEachModesFiles)
{
    ASSERT_NO_FATAL_FAILURE(CreateControl(control_));
    // A 40000-byte bound, checked against every written file below.
    ASSERT_EQ(Put(control_.dispatch.Get(), u"MaxUploadSize", Variant(LONG{40000})), S_OK);
    fw::DropFilesOnWindow(control_.Window(),
                          {Picture("a.jpg", 400, 300, kColours[0]), Picture("b.jpg", 350, 500, kColours[1]),
                           Picture("c.jpg", 320, 240, kColours[2])},
                          {300, 300});
    CImagePool& pool = control_.host->Pool();
    ASSERT_EQ(pool.GetCount(), 3);
    // Only picture 1 is edited, with frame 4, a sticker and a text box; pictures 0 and 2 are saved
    // as dropped.
    pool.SetCurrent(1);
    CEditorView& view = control_.host->View();
    CImageDocument* doc = pool.GetDocument(1);
    doc->Image().SetFrame(view.Frame(4), true);
    // The paint layer is rebuilt at the document's sizes after the frame changes them.
    doc->Paint().Rebuild(doc->GetImageWidth(), doc->GetImageHeight(), doc->Image().PictureRect());
    ASSERT_NE(view.InsertSticker("G_CLIPART1", 0), nullptr);
    CharFormat format;
    // 16 points, at 20 twips a point.
    format.twips = 16 * 20;
    ASSERT_NE(view.InsertTextBox("바닷가에서", format), nullptr);

    // The composite draws each picture from the same view and pool. A JPEG can only be near it, so
    // likeness is judged by PSNR above 30 dB.
    CCanvasComposite composite(view.Canvas(), pool);
    const std::vector<std::string> names = Split(Save(control_));
    ASSERT_EQ(names.size(), 3u);
    for (int i = 0; i < 3; i++) {
        EXPECT_LE(std::filesystem::file_size(Linux(names[i])), 40000u) << names[i];
        ImageSurface expected;
        ASSERT_TRUE(composite.Compose(i, expected));
        EXPECT_GT(outtest::Psnr(Linux(names[i]), expected), 30.0) << "picture " << i;
    }

    // In merged view all pictures go into one sheet file, compared with the kMerged composite. The
    // view is switched back afterwards.
    control_.host->SetMergedView(true);
    const std::vector<std::string> merged = Split(Save(control_));
    ASSERT_EQ(merged.size(), 1u);
    ImageSurface sheet;
    ASSERT_TRUE(composite.Compose(IPictureComposite::kMerged, sheet));
    EXPECT_GT(outtest::Psnr(Linux(merged[0]), sheet), 30.0);
    control_.host->SetMergedView(false);

    Control flash;
    ASSERT_NO_FATAL_FAILURE(CreateControl(flash, kServicePage, false));
    // Creating a control while the first still lives must not remove the files the first returned.
    EXPECT_TRUE(std::filesystem::exists(Linux(names[0]))) << "a new control keeps what a live one handed out";
    ASSERT_EQ(Put(flash.dispatch.Get(), u"Mode", Variant::FromUtf8("Flash")), S_OK);
    ASSERT_EQ(flash.site->InPlaceActivate(page_, &kControlRect), S_OK);
    fw::DropFilesOnWindow(flash.Window(), {Picture("f1.jpg", 400, 300, kColours[0]), Picture("f2.jpg", 350, 500, kColours[1])},
                          {300, 300});
    const std::vector<std::string> movie = Split(Save(flash));
    ASSERT_EQ(movie.size(), 1u);
    // The movie takes the largest width and height over its pictures: 400 from the 400 x 300 and
    // 500 from the 350 x 500, so "_0400x0500.swf", 14 characters.
    EXPECT_EQ(movie[0].substr(movie[0].size() - 14), "_0400x0500.swf");
    const outtest::Movie played = outtest::ReadMovie(Linux(movie[0]));
    EXPECT_EQ(played.error, "");
    EXPECT_EQ(played.swf["header"]["FrameCount"], 23) << "two one-second pictures at 12 frames a second";
    ReleaseControl(flash);
}

// Two pages' controls share the member's temporary folder: a control made while another lives
// leaves the files the other handed out for its page to upload, and sweeps only output that a
// run long gone left behind.
TEST_F(OutputHost, ASecondControlKeepsTheFirstOnesFiles)
{
    ASSERT_NO_FATAL_FAILURE(CreateControl(control_));
    fw::DropFilesOnWindow(control_.Window(), {Picture("a.jpg", 200, 150, kColours[0]), Picture("b.jpg", 160, 120, kColours[1])},
                          {300, 300});
    const std::vector<std::string> first = Split(Save(control_));
    ASSERT_EQ(first.size(), 2u);
    const std::filesystem::path temp = std::filesystem::path(Linux(first[0])).parent_path();
    // A file named like the control's output, planted beside the first control's files.
    const std::filesystem::path stale = temp / "zts7E.tmp.jpg";
    { std::ofstream(stale) << "x"; }
    // Back-dated 48 hours, so it looks like output of a run long gone.
    std::filesystem::last_write_time(stale, std::filesystem::file_time_type::clock::now() - std::chrono::hours(48));

    Control second;
    ASSERT_NO_FATAL_FAILURE(CreateControl(second, kServicePage, false));
    for (const std::string& name : first)
        EXPECT_TRUE(std::filesystem::exists(Linux(name))) << name << " of the first control";
    EXPECT_FALSE(std::filesystem::exists(stale)) << "output of a run long gone";
    ASSERT_EQ(second.site->InPlaceActivate(page_, &kControlRect), S_OK);
    fw::DropFilesOnWindow(second.Window(), {Picture("c.jpg", 180, 140, kColours[2])}, {300, 300});
    const std::vector<std::string> other = Split(Save(second));
    ASSERT_EQ(other.size(), 1u);
    // The second control's file must not reuse any name the first handed out.
    EXPECT_EQ(std::count(first.begin(), first.end(), other[0]), 0);
    for (const std::string& name : first)
        EXPECT_TRUE(std::filesystem::exists(Linux(name))) << name << " after the second control's save";
    ReleaseControl(second);
}

// Direct mode passes a GIF on byte for byte, whatever its size, and converts a BMP that only
// carries a JPEG's name.
TEST_F(OutputHost, DirectModePassesOnGifsAndConvertsOthers)
{
    ASSERT_NO_FATAL_FAILURE(CreateControl(control_, kServicePage, false));
    ASSERT_EQ(Put(control_.dispatch.Get(), u"Mode", Variant::FromUtf8("Direct")), S_OK);
    // A 1000-byte bound, which the GIF is expected to exceed.
    ASSERT_EQ(Put(control_.dispatch.Get(), u"MaxUploadSize", Variant(LONG{1000})), S_OK);
    ASSERT_EQ(control_.site->InPlaceActivate(page_, &kControlRect), S_OK);
    const std::string jpeg = Picture("source.jpg", 200, 150, kColours[2]);
    // ImageMagick convert writes the GIF and a BMP (the BMP3: prefix picks the format) under a
    // .jpg name; the call fails the test if either conversion fails.
    ASSERT_EQ(std::system(("convert '" + Linux(jpeg) + "' '" + LinuxPath("moving.gif") + "' && convert '" + Linux(jpeg) +
                           "' 'BMP3:" + LinuxPath("bitmap.jpg") + "'")
                              .c_str()),
              0);
    fw::DropFilesOnWindow(control_.Window(), {"C:\\moving.gif", "C:\\bitmap.jpg"}, {300, 300});
    ASSERT_EQ(control_.host->Pool().GetCount(), 2);
    const std::vector<std::string> names = Split(Save(control_));
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(names[0].substr(names[0].size() - 4), ".gif");
    // Byte-for-byte equality with the dropped GIF shows it was passed on unchanged.
    EXPECT_EQ(outtest::ReadFile(Linux(names[0])), outtest::ReadFile(LinuxPath("moving.gif")));
    EXPECT_EQ(names[1].substr(names[1].size() - 4), ".jpg");
    const std::vector<BYTE> converted = outtest::ReadFile(Linux(names[1]));
    ASSERT_GE(converted.size(), 2u);
    // 0xFF 0xD8 is the JPEG start-of-image marker, so the BMP was converted, not copied.
    EXPECT_EQ(converted[0], 0xFF);
    EXPECT_EQ(converted[1], 0xD8) << "a JPEG now";
    EXPECT_LE(converted.size(), 1000u * 2) << "quality 10 at most a little over the bound";
}

// The previews: the dialog shows the current picture, or the playing movie (the first picture's
// colour fills the stage); its file is gone once the member closes it.
TEST_F(OutputHost, PreviewsShowThePictureAndThePlayingMovie)
{
  // Runs once with the default mode and once in Flash mode, each time with a fresh control.
  for (const char* mode : {"", "Flash"}) {
    SCOPED_TRACE(mode);
    ASSERT_NO_FATAL_FAILURE(CreateControl(control_, kServicePage, false));
    ASSERT_EQ(Put(control_.dispatch.Get(), u"Mode", Variant::FromUtf8(mode)), S_OK);
    ASSERT_EQ(control_.site->InPlaceActivate(page_, &kControlRect), S_OK);
    fw::DropFilesOnWindow(control_.Window(), {Picture("p1.jpg", 400, 300, kColours[0]), Picture("p2.jpg", 300, 300, kColours[1])},
                          {300, 300});
    control_.host->Pool().SetCurrent(0);
    control_.host->Pool().Entry(0).time = 5; // four seconds of the first picture

    std::atomic<bool> shown{false};
    // Acts as the member. The preview call below returns only once the dialog closes, so this
    // thread finds the dialog, checks it, and closes it. The 90-second deadline keeps a missing
    // dialog from blocking forever.
    std::thread member([&] {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
        HWND dialog = nullptr;
        while (std::chrono::steady_clock::now() < deadline) {
            // The window is looked up until found, then its handle is kept.
            dialog = dialog ? dialog : FindWindow("ZuntHtmlDialog", nullptr);
            desktop::Image image;
            if (dialog && desktop::CaptureWindow(dialog, &image)) {
                int matching = 0;
                for (std::uint32_t p : image.pixels) {
                    bool near = true;
                    // A pixel matches when each of its three low bytes lies within 32 of
                    // kColours[0]'s.
                    for (int shift = 0; shift < 24; shift += 8)
                        near = near && std::abs(int((p >> shift) & 0xFF) - int((kColours[0] >> shift) & 0xFF)) <= 32;
                    matching += near;
                }
                // More than half of a 400 x 300 picture, 60000 pixels, must match.
                if (matching > 400 * 300 / 2) {
                    shown = true;
                    desktop::Image screen = desktop::CaptureScreen();
                    std::string error;
                    // Saves a screenshot to the picture folder under a name chosen by mode.
                    EXPECT_TRUE(::WritePng(testsupport::PictureFolder() + (*mode ? "/qvimgzunt-preview-movie.png" : "/qvimgzunt-preview-picture.png"), screen, &error));
                    break;
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        // The dialog is closed even when no match was seen, so preview returns and join does not
        // hang.
        if (dialog)
            PostMessage(dialog, WM_CLOSE, 0, 0);
    });
    Variant none;
    EXPECT_EQ(Call(control_.dispatch.Get(), u"preview", {}, &none), S_OK);
    member.join();
    EXPECT_TRUE(shown) << "the dialog showed the movie";
    char temp[MAX_PATH] = {};
    GetTempPath(sizeof temp, temp);
    for (const auto& entry : std::filesystem::directory_iterator(Linux(std::string(temp))))
        EXPECT_NE(entry.path().filename().string().rfind("ztp", 0), 0u) << "the preview's file is gone";
    ReleaseControl(control_);
  }
}

} // namespace editor_test
