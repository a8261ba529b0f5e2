/*
 * Tests of the picture services: crop geometry, the naming of thumbnail and snapshot files,
 * writing and deleting thumbnails, file and picture sizes, hostile pictures, cache lookups and
 * which dropped files are taken. The Pictures fixture starts GDI+ around each test and writes
 * JPEGs through it. It also holds a TempPrefix under which the tests' "C:\\" paths land. LinuxPath
 * and Dir give the host side of those paths, so a test can check on disk what the services wrote.
 */
#include "FakeBrowser.h"
#include "TestServers.h"

#include <ZuntThumbnail/ImageServices.h>
#include <ZuntThumbnail/ThumbnailPaths.h>

#include <platform/gdiplus/Gdiplus.h>

#include <tests/support/HostilePictures.h>
#include <tests/support/PeakMemory.h>
#include <tests/support/Slowdown.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

namespace zunt {
namespace {
namespace G = win::Gdiplus;

class Pictures : public ::testing::Test {
protected:
    // Every Bitmap the fixture or the services make needs GDI+ started; TearDown shuts it down
    // with the same token.
    void SetUp() override
    {
        G::GdiplusStartupInput input;
        ASSERT_EQ(G::GdiplusStartup(&token_, &input, nullptr), G::Ok);
    }
    void TearDown() override { G::GdiplusShutdown(token_); }

    // A JPEG whose left `red` columns are red and the rest blue.
    std::string WritePicture(const std::string& name, int w, int h, int red)
    {
        // 24-bit RGB with no alpha, as a JPEG stores it.
        G::Bitmap b(w, h, G::PixelFormat24bppRGB);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                b.SetPixel(x, y, x < red ? G::Color(255, 0, 0) : G::Color(0, 0, 255));
        std::string path = "C:\\" + name;
        win::UINT count = 0, size = 0;
        // The encoder list is asked for its size in bytes first, then read into a block of that
        // size; the picture is saved only if an encoder with the JPEG MIME type is found, yet the
        // path is returned either way.
        G::GetImageEncodersSize(&count, &size);
        std::vector<std::uint8_t> block(size);
        auto* codecs = reinterpret_cast<G::ImageCodecInfo*>(block.data());
        G::GetImageEncoders(count, size, codecs);
        for (win::UINT i = 0; i < count; ++i)
            if (std::u16string_view(codecs[i].MimeType) == u"image/jpeg")
                b.Save(path.c_str(), &codecs[i].Clsid);
        return path;
    }

    // Samples column 0 at mid-height; the 128 thresholds leave room for the colour shifts JPEG
    // brings.
    bool LeftEdgeIsRed(const std::string& path)
    {
        G::Bitmap b(path.c_str());
        G::Color c;
        b.GetPixel(0, static_cast<win::INT>(b.GetHeight() / 2), &c);
        return c.GetR() > 128 && c.GetB() < 128;
    }

    // The folder that this fixture's "C:\\" paths resolve to; the tests use LinuxPath and Dir to
    // reach it from the host.
    testing::TempPrefix prefix_;
    win::ULONG_PTR token_ = 0;
};

// Only mode 1 crops. A 400x300 source for a 100x100 square keeps the full height: the square's
// side is 300 and x is (400 - 300) / 2 = 50. A 300x400 source keeps a 300x300 square starting at y
// 0, not a centred one. A 400x200 source for 200x100 already has the aspect and is kept whole.
// Modes 0 and 7 keep the whole picture.
TEST(ThumbnailSource, CropsToTheRequestedAspect)
{
    EXPECT_EQ(ThumbnailSource(400, 300, 100, 100, 1), (SourceRect{50, 0, 300, 300}));
    EXPECT_EQ(ThumbnailSource(300, 400, 100, 100, 1), (SourceRect{0, 0, 300, 300}));
    EXPECT_EQ(ThumbnailSource(400, 200, 200, 100, 1), (SourceRect{0, 0, 400, 200}));
    EXPECT_EQ(ThumbnailSource(400, 300, 100, 100, 0), (SourceRect{0, 0, 400, 300}));
    EXPECT_EQ(ThumbnailSource(400, 300, 100, 100, 7), (SourceRect{0, 0, 400, 300}));
}

// The extension is taken from the file name only, so the dot in "my.pics" is not one and "cat"
// just gains the suffix.
TEST(ThumbnailPaths, LookOnlyAtTheFileName)
{
    EXPECT_EQ(ThumbnailPathOf("C:\\pics\\cat.jpg"), "C:\\pics\\cat_ZuntThumbnail.jpg");
    EXPECT_EQ(ThumbnailPathOf("C:\\my.pics\\cat"), "C:\\my.pics\\cat_ZuntThumbnail.jpg");
    EXPECT_EQ(ThumbnailPathOf("cat"), "cat_ZuntThumbnail.jpg");
    EXPECT_TRUE(IsThumbnailPath("C:\\pics\\cat_ZuntThumbnail.jpg"));
    EXPECT_FALSE(IsThumbnailPath("C:\\pics\\cat.jpg"));
    // The marker must stand in the file name itself, never in a folder or before the text.
    EXPECT_FALSE(IsThumbnailPath("C:\\x_ZuntThumbnail\\.jpg"));
    EXPECT_FALSE(IsThumbnailPath("C:\\x_ZuntThumbnail.d\\cat"));
    // A marker with nothing before it, or only part of the marker, does not mark a thumbnail.
    EXPECT_FALSE(IsThumbnailPath(".jpg"));
    EXPECT_FALSE(IsThumbnailPath("Thumbnail.jpg"));
    EXPECT_EQ(SnapshotPathOf("a"), "C:\\a_ZuntFlashSnapshot.jpg");
    // Names that are empty, hold a separator or a drive, or are dot names give no snapshot path.
    for (const char* bad : {"", "a\\b", "a/b", "C:a", "..", "."})
        EXPECT_EQ(SnapshotPathOf(bad), "") << bad;
}

// The source is 400x300 with a 40-column red band. The crop starts at x 50, so its left edge is
// blue, while the squeeze (mode 0) keeps column 0 red. DeleteThumbnail leaves the original alone
// and removes a file that has the thumbnail name.
TEST_F(Pictures, ThumbnailsAreCroppedOrSqueezedAndWrittenBeside)
{
    std::string wide = WritePicture("wide.jpg", 400, 300, 40);
    std::string cropped = ImageServices::GetThumbnail(wide, 100, 100, 1);
    EXPECT_EQ(cropped, "C:\\wide_ZuntThumbnail.jpg");
    EXPECT_EQ(ImageServices::GetImageWH(cropped), "100,100");
    EXPECT_FALSE(LeftEdgeIsRed(cropped)) << "the centred crop starts at x 50, right of the red band";
    std::string squeezed = ImageServices::GetThumbnail(wide, 100, 100, 0);
    EXPECT_TRUE(LeftEdgeIsRed(squeezed));
    ImageServices::DeleteThumbnail(wide);
    EXPECT_TRUE(std::filesystem::exists(prefix_.LinuxPath("wide.jpg")));
    ImageServices::DeleteThumbnail(squeezed);
    EXPECT_FALSE(std::filesystem::exists(prefix_.LinuxPath("wide_ZuntThumbnail.jpg")));
}

// Each failure gives "": an empty path, zero width, a side over kMaxPictureSide, bytes that are
// not a picture, and a folder that is missing.
TEST_F(Pictures, NothingWrittenGivesAnEmptyPath)
{
    std::string picture = WritePicture("p.jpg", 40, 30, 0);
    EXPECT_EQ(ImageServices::GetThumbnail("", 10, 10, 0), "");
    EXPECT_EQ(ImageServices::GetThumbnail(picture, 0, 10, 0), "");
    EXPECT_EQ(ImageServices::GetThumbnail(picture, 10, kMaxPictureSide + 1, 0), "");
    EXPECT_EQ(ImageServices::GetThumbnail(prefix_.WriteFile("no.jpg", "not a picture"), 10, 10, 0), "");
    // A folder that does not exist: the thumbnail cannot be saved.
    EXPECT_EQ(ImageServices::GetThumbnail("C:\\missing\\p.jpg", 10, 10, 0), "");
}

// GetFileSize marks a file it cannot open and one of 2^31 bytes with their own constants.
// GetImageWH gives "w,h", "0,0" for a file that is not a picture, and "" for an empty path.
TEST_F(Pictures, SizesOfFilesAndPictures)
{
    EXPECT_EQ(ImageServices::GetFileSize("C:\\missing.jpg"), kFileSizeUnopenable);
    EXPECT_EQ(ImageServices::GetFileSize(prefix_.WriteFile("empty.jpg", "")), 0);
    EXPECT_EQ(ImageServices::GetFileSize(prefix_.WriteFile("five.jpg", "12345")), 5);
    prefix_.WriteFile("big.bin", "");
    // The file is resized, not written, so it reaches 2 GiB without writing its bytes.
    std::filesystem::resize_file(prefix_.LinuxPath("big.bin"), 1ull << 31);
    EXPECT_EQ(ImageServices::GetFileSize("C:\\big.bin"), kFileSizeTooLarge);
    EXPECT_EQ(ImageServices::GetImageWH(WritePicture("wh.jpg", 37, 21, 0)), "37,21");
    EXPECT_EQ(ImageServices::GetImageWH("C:\\five.jpg"), "0,0");
    EXPECT_EQ(ImageServices::GetImageWH(""), "");
}

// Pictures that claim a gigabyte of pixels in a few bytes, or repeat a scan until their decode
// would take minutes: neither a thumbnail nor a size comes of them, at once and without the
// memory they ask for.
TEST_F(Pictures, HostilePicturesFailFastWithinBoundedMemory)
{
    // n gives each hostile picture its own file name.
    int n = 0;
    for (const testsupport::HostilePicture& p : testsupport::HostilePictures()) {
        const std::string path = prefix_.WriteFile("hostile" + std::to_string(n++) + "." + p.extension,
                                                   std::string(p.bytes.begin(), p.bytes.end()));
        // The peak is taken before the calls, so GrownKilobytes counts only their growth. The
        // limits are 64 MiB and 500 ms times kSlowdown.
        const testsupport::PeakMemory peak;
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(ImageServices::GetThumbnail(path, 100, 100, 1), "") << p.name;
        EXPECT_EQ(ImageServices::GetImageWH(path), "0,0") << p.name;
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500) * testsupport::kSlowdown)
            << p.name;
        EXPECT_LT(peak.GrownKilobytes(), 64L * 1024) << p.name << ": the peak grew in kilobytes";
    }
}

using testing::FakeElements;

TEST_F(Pictures, SnapshotsGoToTheRootOfDriveC)
{
    FakeElements elements;
    // The fake never calls the element: it stands for the page object that script passes.
    auto* element = reinterpret_cast<win::IDispatch*>(&elements);
    // The fake's 4x3 picture is written as C:\\a_ZuntFlashSnapshot.jpg. A name holding a folder,
    // or a snapshot that fails, gives "", and then no file is written.
    EXPECT_EQ(ImageServices::GetFlashSnapshot("a", element, &elements), "C:\\a_ZuntFlashSnapshot.jpg");
    EXPECT_EQ(ImageServices::GetImageWH("C:\\a_ZuntFlashSnapshot.jpg"), "4,3");
    EXPECT_EQ(ImageServices::GetFlashSnapshot("a\\b", element, &elements), "");
    elements.answer = false;
    EXPECT_EQ(ImageServices::GetFlashSnapshot("b", element, &elements), "");
    EXPECT_FALSE(std::filesystem::exists(prefix_.LinuxPath("b_ZuntFlashSnapshot.jpg")));
}

using testing::FakeCache;

TEST(CachedPath, OnlyListedDomainsAreLookedUp)
{
    // An address whose host is not listed comes back in lower case and the cache is never asked. A
    // listed host matches whatever its case, and the cache is asked with the address as given.
    FakeCache cache;
    std::vector<std::string> domains = {"img.zunt.example"};
    EXPECT_EQ(ImageServices::GetCachedPath("HTTP://OTHER.EXAMPLE/A.JPG", domains, &cache), "http://other.example/a.jpg");
    EXPECT_EQ(cache.asked, "");
    EXPECT_EQ(ImageServices::GetCachedPath("http://IMG.zunt.example/A.jpg", domains, &cache), "C:\\cache\\img.jpg");
    EXPECT_EQ(cache.asked, "http://IMG.zunt.example/A.jpg");
    EXPECT_EQ(ImageServices::GetCachedPath("", domains, &cache), "");
}

// Exactly kMaxDroppedPictureBytes is accepted, with the extension in any case; one byte more is
// refused, as is a .txt file. A GIF is taken, and a folder named like a picture is not. accepted
// keeps the order of the input.
TEST_F(Pictures, DropsAcceptSmallPicturesOnly)
{
    std::string limit = prefix_.WriteFile("limit.PNG", std::string(kMaxDroppedPictureBytes, 'x'));
    std::string over = prefix_.WriteFile("over.png", std::string(kMaxDroppedPictureBytes + 1, 'x'));
    std::string text = prefix_.WriteFile("note.txt", "x");
    std::string gif = prefix_.WriteFile("a.gif", "x");
    std::filesystem::create_directories(prefix_.Dir() + "/drive_c/folder.jpg");
    DropVerdict v = ImageServices::JudgeDrop({limit, text, gif});
    EXPECT_EQ(v.accepted, (std::vector<std::string>{limit, gif}));
    EXPECT_TRUE(v.any_refused);
    EXPECT_TRUE(ImageServices::JudgeDrop({over}).any_refused);
    EXPECT_TRUE(ImageServices::JudgeDrop({"C:\\folder.jpg"}).accepted.empty());
    EXPECT_FALSE(ImageServices::JudgeDrop({gif}).any_refused);
}

} // namespace
} // namespace zunt
