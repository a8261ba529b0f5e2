// Runs the built qvimage on small pictures written here and reads back the files it writes.

#include <gtest/gtest.h>

#include <tests/support/EndWithParent.h>

#include <png.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Rgb = std::uint32_t; // 0xRRGGBB

constexpr int kBmpHeaderBytes = 54;
constexpr Rgb kRed = 0xFF0000, kBlue = 0x0000FF;

void Put(std::vector<unsigned char>& b, std::size_t at, std::uint32_t v, int bytes)
{
    for (int i = 0; i < bytes; i++)
        b[at + static_cast<std::size_t>(i)] = static_cast<unsigned char>(v >> (8 * i));
}

// A 24-bit bottom-up BMP whose pixel (x, y), counted from the top, is colour(x, y).
std::vector<unsigned char> Bmp(int w, int h, const std::function<Rgb(int, int)>& colour)
{
    const int pitch = (w * 3 + 3) & ~3;
    std::vector<unsigned char> b(kBmpHeaderBytes + static_cast<std::size_t>(pitch) * h, 0);
    b[0] = 'B';
    b[1] = 'M';
    Put(b, 2, static_cast<std::uint32_t>(b.size()), 4); // file size
    Put(b, 10, kBmpHeaderBytes, 4);                     // pixel data offset
    Put(b, 14, 40, 4);                                  // info header size
    Put(b, 18, static_cast<std::uint32_t>(w), 4);
    Put(b, 22, static_cast<std::uint32_t>(h), 4);
    Put(b, 26, 1, 2);  // planes
    Put(b, 28, 24, 2); // bits per pixel
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
            Put(b, kBmpHeaderBytes + static_cast<std::size_t>(h - 1 - y) * pitch + static_cast<std::size_t>(x) * 3,
                colour(x, y), 3);
    return b;
}

// Unique per position, every channel different.
Rgb Pattern(int x, int y) { return static_cast<Rgb>(x * 40) << 16 | static_cast<Rgb>(y * 60) << 8 | static_cast<Rgb>(x * 10 + y); }

struct Png {
    int width = 0, height = 0;
    std::vector<unsigned char> rgba;
    Rgb At(int x, int y) const
    {
        const unsigned char* p = &rgba[(static_cast<std::size_t>(y) * width + x) * 4];
        return static_cast<Rgb>(p[0]) << 16 | static_cast<Rgb>(p[1]) << 8 | p[2];
    }
    int Alpha(int x, int y) const { return rgba[(static_cast<std::size_t>(y) * width + x) * 4 + 3]; }
};

bool ReadPng(const std::string& path, Png& out)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return false;
    image.format = PNG_FORMAT_RGBA;
    out.width = static_cast<int>(image.width);
    out.height = static_cast<int>(image.height);
    out.rgba.assign(PNG_IMAGE_SIZE(image), 0);
    return png_image_finish_read(&image, nullptr, out.rgba.data(), 0, nullptr) != 0;
}

int Channel(Rgb c, int shift) { return static_cast<int>(c >> shift & 0xFF); }

struct Result {
    int exit_code = -1;
    std::string err;
};

class QvImage : public ::testing::Test {
protected:
    void SetUp() override
    {
        char name[] = "/tmp/qvimage-tests-XXXXXX";
        ASSERT_NE(::mkdtemp(name), nullptr);
        dir_ = name;
        fs::create_directories(dir_ / "prefix");
        ::setenv("ZUNT_PREFIX", (dir_ / "prefix").c_str(), 1);
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::string Path(const std::string& name) const { return (dir_ / name).string(); }
    std::string Write(const std::string& name, const std::vector<unsigned char>& bytes) const
    {
        std::ofstream(Path(name), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return Path(name);
    }

    // Runs qvimage to its end with stdout and stderr in files of the folder.
    Result Run(const std::vector<std::string>& args) const
    {
        const std::string err_path = Path("stderr.txt");
        const pid_t parent = ::getpid();
        const pid_t pid = ::fork();
        if (pid == 0) {
            testsupport::EndWithParent(parent);
            const int out = ::open(Path("stdout.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            const int err = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            ::dup2(out, 1);
            ::dup2(err, 2);
            std::vector<char*> argv{const_cast<char*>(QVIMAGE_PATH)};
            for (const std::string& a : args)
                argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            ::execv(QVIMAGE_PATH, argv.data());
            ::_exit(127);
        }
        Result r;
        int status = 0;
        if (pid < 0 || ::waitpid(pid, &status, 0) != pid)
            return r;
        r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        std::ifstream in(err_path);
        r.err.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        return r;
    }

    // Runs qvimage expecting success, then reads the PNG it wrote.
    Png RunToPng(std::vector<std::string> args) const
    {
        const std::string out = Path("out.png");
        args.insert(args.begin() + 1, out);
        const Result r = Run(args);
        Png png;
        EXPECT_EQ(r.exit_code, 0) << r.err;
        EXPECT_TRUE(ReadPng(out, png)) << out;
        return png;
    }

    fs::path dir_;
};

TEST_F(QvImage, DecodesABmpToAnOpaquePngWithTheSamePixels)
{
    const std::string in = Write("in.bmp", Bmp(5, 3, Pattern));
    const Png png = RunToPng({in});
    ASSERT_EQ(png.width, 5);
    ASSERT_EQ(png.height, 3);
    for (int y = 0; y < 3; y++)
        for (int x = 0; x < 5; x++) {
            EXPECT_EQ(png.At(x, y), Pattern(x, y)) << x << "," << y;
            EXPECT_EQ(png.Alpha(x, y), 255);
        }
}

TEST_F(QvImage, ResamplesToEachKindOfSize)
{
    constexpr Rgb kColour = 0x0AC81E;
    struct Case {
        std::vector<std::string> size;
        int width, height;
        Rgb corner; // a thumbnail pads with white
    } cases[] = {
        {{"--size", "7x30"}, 7, 30, kColour},
        {{"--width", "10"}, 10, 6, kColour},
        {{"--fit", "10x10"}, 10, 6, kColour},
        {{"--thumb", "16x16"}, 16, 16, 0xFFFFFF},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args{"color://10 200 30 20 12"};
        args.insert(args.end(), c.size.begin(), c.size.end());
        const Png png = RunToPng(args);
        ASSERT_EQ(png.width, c.width) << c.size[0];
        ASSERT_EQ(png.height, c.height) << c.size[0];
        EXPECT_EQ(png.At(c.width / 2, c.height / 2), kColour) << c.size[0];
        EXPECT_EQ(png.At(0, 0), c.corner) << c.size[0];
    }
}

TEST_F(QvImage, ResamplingKeepsAnEdgeBetweenTwoHalves)
{
    const std::string in = Write("in.bmp", Bmp(40, 20, [](int x, int) { return x < 20 ? kRed : kBlue; }));
    const Png png = RunToPng({in, "--size", "20x10"});
    ASSERT_EQ(png.width, 20);
    EXPECT_EQ(png.At(2, 5), kRed);
    EXPECT_EQ(png.At(17, 5), kBlue);
    const Rgb middle = png.At(9, 5);
    EXPECT_GT(Channel(middle, 16), Channel(middle, 0));
}

TEST_F(QvImage, FiltersByName)
{
    const std::string in = Write("in.bmp", Bmp(6, 4, Pattern));

    const Png grey = RunToPng({in, "--filter", "grey"});
    for (int y = 0; y < 4; y++)
        for (int x = 0; x < 6; x++) {
            const Rgb p = grey.At(x, y);
            EXPECT_EQ(p, static_cast<Rgb>(Channel(p, 0)) * 0x010101u) << x << "," << y;
        }

    const Png mosaic = RunToPng({in, "--filter", "mosaic=2"});
    for (int y = 0; y < 4; y++)
        for (int x = 0; x < 6; x++)
            EXPECT_EQ(mosaic.At(x, y), mosaic.At(x & ~1, y & ~1)) << x << "," << y;
    EXPECT_NE(mosaic.At(0, 0), mosaic.At(2, 0));
}

TEST_F(QvImage, BlendsThePictureWithAnotherAtTheTopLeft)
{
    struct Case {
        const char* mode;
        const char* param;
        Rgb top_left;
    } cases[] = {
        {"0", "0", kRed},           // copy
        {"2", "0", kBlue},          // global alpha of nothing
        {"2", "255", kRed},         // global alpha, opaque
        {"4", "0x00FF00", 0x00FF00}, // silhouette in the parameter's colour
    };
    for (const Case& c : cases) {
        const Png png = RunToPng({"color://0 0 255 8 8", "--blend", c.mode, "--with", "color://255 0 0 4 4", "--param", c.param});
        ASSERT_EQ(png.width, 8);
        EXPECT_EQ(png.At(1, 1), c.top_left) << "mode " << c.mode << " param " << c.param;
        EXPECT_EQ(png.At(5, 5), kBlue) << "mode " << c.mode;
        EXPECT_EQ(png.At(3, 5), kBlue) << "mode " << c.mode;
    }
    const Png half = RunToPng({"color://0 0 255 8 8", "--blend", "2", "--with", "color://255 0 0 4 4", "--param", "128"});
    EXPECT_NEAR(Channel(half.At(0, 0), 16), 128, 2);
    EXPECT_NEAR(Channel(half.At(0, 0), 0), 127, 2);
}

TEST_F(QvImage, LowerJpegQualityGivesASmallerFile)
{
    const std::string in = Write("in.bmp", Bmp(64, 64, [](int x, int y) {
        return static_cast<Rgb>(x * 4) << 16 | static_cast<Rgb>((x * y) & 0xFF) << 8 | static_cast<Rgb>(y * 4 ^ x * 7);
    }));
    std::uintmax_t sizes[2] = {};
    const char* qualities[2] = {"10", "95"};
    for (int i = 0; i < 2; i++) {
        const std::string out = Path(std::string("out") + qualities[i] + ".jpg");
        const Result r = Run({in, out, "--quality", qualities[i]});
        ASSERT_EQ(r.exit_code, 0) << r.err;
        std::ifstream file(out, std::ios::binary);
        const int b0 = file.get(), b1 = file.get();
        EXPECT_EQ(b0, 0xFF);
        EXPECT_EQ(b1, 0xD8); // start of image
        sizes[i] = fs::file_size(out);
    }
    EXPECT_LT(sizes[0], sizes[1]);

    // The JPEG it wrote is a picture it reads again.
    const Png back = RunToPng({Path("out95.jpg")});
    EXPECT_EQ(back.width, 64);
    EXPECT_EQ(back.height, 64);
}

TEST_F(QvImage, BadInputGivesAMessageAndNoOutput)
{
    const std::string good = Write("good.bmp", Bmp(4, 4, Pattern));
    const std::string garbage = Write("garbage.bmp", {'n', 'o', 't', ' ', 'a', ' ', 'p', 'i', 'c', 't', 'u', 'r', 'e'});
    const std::string out = Path("out.png");
    struct Case {
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        {{Path("missing.bmp"), out}, "cannot open"},
        {{garbage, out}, "unknown format"},
        {{good, out, "--filter", "vignette"}, "unknown filter vignette"},
        {{good, out, "--size", "0x4"}, "bad size 0x4"},
        {{good, out, "--fit", "wide"}, "bad size wide"},
        {{good, out, "--rotate", "1"}, "unknown option --rotate"},
        {{good}, "usage:"},
        {{good, out, "--blend", "0", "--with", Path("missing.bmp")}, "--with"},
        {{good, Path("no-such-folder/out.png")}, "cannot write"},
        {{good, out, "--width", "0"}, "bad width 0"},
        {{good, out, "--width", "-5"}, "bad width -5"},
        {{good, out, "--width", "12px"}, "bad width 12px"},
        {{good, out, "--width", "20000"}, "cannot resample"},
        {{good, out, "--fit", "20000x20000"}, "cannot resample"},
        {{good, out, "--thumb", "20000x20"}, "cannot resample"},
        {{good, out, "--filter", "mosaic=0"}, "cannot apply filter mosaic=0"},
        {{good, out, "--filter", "mosaic=-3"}, "bad filter value mosaic=-3"},
        {{good, out, "--filter", "mosaic=2.5"}, "bad filter value mosaic=2.5"},
        {{good, out, "--filter", "blur=wide"}, "bad filter value blur=wide"},
        {{good, out, "--filter", "grey=3"}, "bad filter value grey=3"},
        {{good, out, "--filter", "blur=1e300"}, "bad filter value blur=1e300"},
    };
    for (const Case& c : cases) {
        const Result r = Run(c.args);
        EXPECT_NE(r.exit_code, 0) << c.message;
        EXPECT_EQ(r.err.rfind("qvimage: ", 0), 0u) << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists(out)) << c.message;
    }
}

} // namespace
