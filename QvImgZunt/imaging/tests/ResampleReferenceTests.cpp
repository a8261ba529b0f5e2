// Our resampler against ImageMagick's Catmull-Rom resize of the same picture: both are the same
// filter, so they may differ only by rounding and by how each treats the picture's borders.

#include <QvImgZunt/imaging/Resampler.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using win::BYTE;
namespace fs = std::filesystem;

namespace {

constexpr const char* kConvert = "/usr/bin/convert";
constexpr int kSourceWidth = 400, kSourceHeight = 300, kTargetWidth = 58;
constexpr int kChannels = 3; // PPM carries red, green, blue
constexpr int kSquare = 25;  // side of the checks that give the picture its edges
// Measured at 51.2 dB between the two resizes; a few dB of room for other ImageMagick builds.
constexpr double kMinPsnr = 48.0;

struct Rgb {
    int width = 0, height = 0;
    std::vector<BYTE> bytes; // rows from the top, red, green, blue
    BYTE* At(int x, int y) { return &bytes[(static_cast<std::size_t>(y) * width + x) * kChannels]; }
};

// Gradients over the whole picture, a checkerboard of hard edges and a thin diagonal line.
Rgb TestPicture()
{
    Rgb p{kSourceWidth, kSourceHeight, std::vector<BYTE>(static_cast<std::size_t>(kSourceWidth) * kSourceHeight * kChannels)};
    for (int y = 0; y < p.height; y++)
        for (int x = 0; x < p.width; x++) {
            BYTE* px = p.At(x, y);
            const bool dark = ((x / kSquare) + (y / kSquare)) % 2 == 0;
            const bool line = std::abs(x - 4 * y / 3) < 2;
            px[0] = static_cast<BYTE>(x * 255 / (p.width - 1));
            px[1] = static_cast<BYTE>(line ? 255 : y * 255 / (p.height - 1));
            px[2] = static_cast<BYTE>(dark ? 30 : 220);
        }
    return p;
}

bool WritePpm(const std::string& path, const Rgb& p)
{
    std::ofstream out(path, std::ios::binary);
    out << "P6\n" << p.width << " " << p.height << "\n255\n";
    out.write(reinterpret_cast<const char*>(p.bytes.data()), static_cast<std::streamsize>(p.bytes.size()));
    return static_cast<bool>(out);
}

bool ReadPpm(const std::string& path, Rgb& p)
{
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int maxval = 0;
    in >> magic >> p.width >> p.height >> maxval;
    if (!in || magic != "P6" || maxval != 255 || p.width <= 0 || p.height <= 0)
        return false;
    in.get(); // the one white space before the samples
    p.bytes.resize(static_cast<std::size_t>(p.width) * p.height * kChannels);
    return static_cast<bool>(in.read(reinterpret_cast<char*>(p.bytes.data()), static_cast<std::streamsize>(p.bytes.size())));
}

// Our resampler works on 32-bit pixels; the fourth byte stays opaque.
Rgb OurResize(Rgb& src, int width, int height)
{
    auto widen = [](Rgb& p) {
        std::vector<BYTE> wide(static_cast<std::size_t>(p.width) * p.height * 4, 255);
        for (std::size_t i = 0; i < static_cast<std::size_t>(p.width) * p.height; i++)
            std::copy_n(&p.bytes[i * kChannels], kChannels, &wide[i * 4]);
        return wide;
    };
    const std::vector<BYTE> in = widen(src);
    std::vector<BYTE> out(static_cast<std::size_t>(width) * height * 4, 0);
    Resample(in.data(), src.width, src.height, src.width * 4, 4, out.data(), width, height, width * 4, 4);
    Rgb r{width, height, std::vector<BYTE>(static_cast<std::size_t>(width) * height * kChannels)};
    for (std::size_t i = 0; i < static_cast<std::size_t>(width) * height; i++)
        std::copy_n(&out[i * 4], kChannels, &r.bytes[i * kChannels]);
    return r;
}

double Psnr(const Rgb& a, const Rgb& b)
{
    double sum = 0;
    for (std::size_t i = 0; i < a.bytes.size(); i++) {
        const double d = static_cast<double>(a.bytes[i]) - b.bytes[i];
        sum += d * d;
    }
    const double mse = sum / static_cast<double>(a.bytes.size());
    return mse == 0 ? INFINITY : 10 * std::log10(255.0 * 255.0 / mse);
}

class ResampleReference : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (::access(kConvert, X_OK) != 0)
            GTEST_SKIP() << kConvert << " is not installed";
        char name[] = "/tmp/qvimg-resample-ref-XXXXXX";
        ASSERT_NE(::mkdtemp(name), nullptr);
        dir_ = name;
        fs::create_directories(dir_ / "prefix");
        ::setenv("ZUNT_PREFIX", (dir_ / "prefix").c_str(), 1);
        // One thread gives the same sums on every run.
        ::setenv("MAGICK_THREAD_LIMIT", "1", 1);
    }
    void TearDown() override
    {
        if (!dir_.empty())
            fs::remove_all(dir_);
    }
    std::string Path(const char* name) const { return (dir_ / name).string(); }

    // Runs convert to its end; its messages go to a file of the folder. Its exit code, or -1.
    int Convert(const std::vector<std::string>& args) const
    {
        const pid_t pid = ::fork();
        if (pid == 0) {
            const int log = ::open(Path("convert.log").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            ::dup2(log, 1);
            ::dup2(log, 2);
            std::vector<char*> argv{const_cast<char*>(kConvert)};
            for (const std::string& a : args)
                argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            ::execv(kConvert, argv.data());
            ::_exit(127);
        }
        int status = 0;
        if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
            return -1;
        return WEXITSTATUS(status);
    }
    std::string Log() const
    {
        std::ifstream in(Path("convert.log"));
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    fs::path dir_;
};

TEST_F(ResampleReference, ShrinkMatchesImageMagickCatmullRom)
{
    Rgb src = TestPicture();
    ASSERT_TRUE(WritePpm(Path("in.ppm"), src));
    ASSERT_EQ(Convert({Path("in.ppm"), "-filter", "Catrom", "-resize", std::to_string(kTargetWidth) + "x", "-depth", "8",
                       Path("out.ppm")}),
              0)
        << Log();
    Rgb theirs;
    ASSERT_TRUE(ReadPpm(Path("out.ppm"), theirs));
    ASSERT_EQ(theirs.width, kTargetWidth);
    ASSERT_EQ(theirs.height, (kSourceHeight * kTargetWidth + kSourceWidth / 2) / kSourceWidth);

    const Rgb ours = OurResize(src, theirs.width, theirs.height);
    const double psnr = Psnr(ours, theirs);
    RecordProperty("psnr_db", std::to_string(psnr));
    EXPECT_GE(psnr, kMinPsnr);
}

} // namespace
