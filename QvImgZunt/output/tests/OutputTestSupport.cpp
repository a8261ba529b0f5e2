/*
 * Supplies the fixtures the output tests share. A fake composite draws solid-colour pictures with
 * a fixed texture or seeded noise, and a temporary root redirects the platform's Windows temp
 * folder into a fresh Linux directory that is deleted afterwards. There are helpers for reading
 * and writing files and a PSNR measure between a written image and a surface. ReadMovie runs an
 * external Python dumper on an SWF, parses its JSON and replays the tags into a snapshot of the
 * stage at each ShowFrame.
 */
#include <QvImgZunt/output/tests/OutputTestSupport.h>

#include <platform/kernel/File.h>
#include <platform/kernel/Path.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/wait.h>

using namespace win;
using nlohmann::json;

namespace outtest {

DWORD PictureColour(DWORD rgb, int x, int y)
{
    // A texture of about 40 levels on each channel: enough for the ladder to have work.
    const int t = ((x * 7) ^ (y * 5)) % 41 - 20;
    auto channel = [&](int shift) {
        const int v = static_cast<int>((rgb >> shift) & 0xFF) + t;
        return static_cast<DWORD>(v < 0 ? 0 : (v > 255 ? 255 : v)) << shift;
    };
    return 0xFF000000u | channel(16) | channel(8) | channel(0);
}

// Red, green and blue in turn, each from the next number of a linear congruential generator.
static DWORD NoisyColour(DWORD rgb, std::uint32_t& state)
{
    DWORD colour = 0xFF000000u;
    for (int shift = 16; shift >= 0; shift -= 8) {
        // The usual C-library LCG constants. Bits 16 and up give an offset of -20 to 20, clamped
        // like the texture.
        state = state * 1103515245u + 12345u;
        const int v = static_cast<int>((rgb >> shift) & 0xFF) + static_cast<int>((state >> 16) % 41) - 20;
        colour |= static_cast<DWORD>(v < 0 ? 0 : (v > 255 ? 255 : v)) << shift;
    }
    return colour;
}

SIZE FakeComposite::PictureSize(int index) const
{
    // Out-of-range indexes report {0, 0}, as the interface asks.
    if (index < 0 || index >= PictureCount())
        return {0, 0};
    return {pictures_[static_cast<std::size_t>(index)].width, pictures_[static_cast<std::size_t>(index)].height};
}

bool FakeComposite::Compose(int index, ImageSurface& out)
{
    // The merged sheet lays the pictures left to right, aligned at the top, on white, and ignores
    // their broken and noise flags. The three-picture fixture gives 1070 by 500.
    if (index == kMerged) {
        int width = 0, height = 0;
        for (const FakePicture& p : pictures_)
            width += p.width, height = std::max(height, p.height);
        if (out.CreateFilled(0xFFFFFFFF, width, height) != 0)
            return false;
        int left = 0;
        for (const FakePicture& p : pictures_) {
            for (int y = 0; y < p.height; y++)
                for (int x = 0; x < p.width; x++)
                    out.SetPixel(left + x, y, PictureColour(p.rgb, x, y));
            left += p.width;
        }
        return true;
    }
    // A picture marked broken fails just as a bad index does, which lets a test fail one file in
    // the middle of a run.
    if (index < 0 || index >= PictureCount() || pictures_[static_cast<std::size_t>(index)].broken)
        return false;
    const FakePicture& p = pictures_[static_cast<std::size_t>(index)];
    if (out.CreateFilled(0xFFFFFFFF, p.width, p.height) != 0)
        return false;
    // Seeding from the picture itself makes every Compose of it give the same pixels, so files
    // written at different times can be compared. A seed of 0 selects the texture.
    std::uint32_t state = p.noise;
    for (int y = 0; y < p.height; y++) {
        DWORD* row = out.Row(y);
        for (int x = 0; x < p.width; x++)
            row[x] = p.noise ? NoisyColour(p.rgb, state) : PictureColour(p.rgb, x, y);
    }
    return true;
}

Prefix::Prefix()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "output-test-XXXXXX").string();
    // mkdtemp replaces the Xs with a unique name and creates the directory; without it no test can
    // run.
    if (!mkdtemp(pattern.data()))
        std::abort();
    root_ = pattern;
    // Set before GetTempPath is asked, so the temp folder it reports follows the new prefix.
    setenv("ZUNT_PREFIX", (root_ + "/prefix").c_str(), 1);
    char path[MAX_PATH] = {};
    const DWORD n = GetTempPath(sizeof path, path);
    temp_.assign(path, n);
    // A trailing backslash lets tests append file names directly.
    if (!temp_.empty() && temp_.back() != '\\')
        temp_ += '\\';
    std::filesystem::create_directories(Linux(temp_));
}

Prefix::~Prefix()
{
    std::error_code ignored;
    // The error code keeps the destructor from throwing when removal fails.
    std::filesystem::remove_all(root_, ignored);
}

std::string Prefix::Linux(const std::string& windows) const
{
    auto path = ToLinuxPath(windows);
    // A path that cannot be mapped becomes "", which the filesystem calls then fail on.
    return path ? *path : std::string();
}

std::vector<std::string> Prefix::TempFiles() const
{
    std::vector<std::string> names;
    // Bare file names, sorted, so tests can compare or search them directly.
    for (const auto& entry : std::filesystem::directory_iterator(Linux(temp_)))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

void Prefix::RemoveTempFiles(const Prefix& prefix)
{
    for (const std::string& name : prefix.TempFiles())
        std::filesystem::remove(prefix.Linux(prefix.TempFolder()) + "/" + name);
}

std::vector<BYTE> ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened reads as an empty vector.
    return std::vector<BYTE>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool WriteFile(const std::string& path, const std::vector<BYTE>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

double Psnr(const std::string& path, const ImageSurface& expected)
{
    ImageSurface got;
    // -1 when the file does not load or its size differs, below any threshold a test uses.
    if (got.LoadFile(path.c_str()) != 0 || got.Width() != expected.Width() || got.Height() != expected.Height())
        return -1;
    double sum = 0;
    for (int y = 0; y < got.Height(); y++)
        for (int x = 0; x < got.Width(); x++)
            for (int shift = 0; shift < 24; shift += 8) {
                const double d = double((got.Pixel(x, y) >> shift) & 0xFF) - double((expected.Pixel(x, y) >> shift) & 0xFF);
                sum += d * d;
            }
    const double mse = sum / (3.0 * got.Width() * got.Height());
    return mse == 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
}

namespace {

std::vector<BYTE> FromHex(const std::string& hex)
{
    std::vector<BYTE> bytes;
    // Two hex digits per byte; an odd last digit is dropped.
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(static_cast<BYTE>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

void Play(Movie& m)
{
    // Depth to what is shown there. Each new placement gets the next number, so tests can tell
    // which came later.
    std::map<int, Shown> stage;
    int placements = 0;
    for (const json& t : m.swf["tags"]) {
        const std::string name = t["name"];
        if (name == "DefineBitsJPEG2") {
            m.kinds[t["CharacterID"]] = "bitmap";
            ImageSurface picture;
            const std::vector<BYTE> jpeg = FromHex(t["JPEG"]);
            if (picture.LoadMemory(jpeg.data(), jpeg.size()) == 0)
                m.bitmapCentre[t["CharacterID"]] = picture.Pixel(picture.Width() / 2, picture.Height() / 2);
        } else if (name == "DefineShape2") {
            const json& fills = t["Shapes"]["FillStyles"]["FillStyles"];
            // 0x41 is the SWF clipped-bitmap fill; any other fill counts as a plain rectangle.
            const bool bitmap = !fills.empty() && fills[0]["FillStyleType"] == 0x41;
            m.kinds[t["ShapeId"]] = bitmap ? "picture" : "rect";
            if (bitmap)
                m.shapeBitmap[t["ShapeId"]] = fills[0]["BitmapId"];
        } else if (name == "DefineButton2") {
            m.kinds[t["ButtonId"]] = "button";
            m.buttons[t["ButtonId"]] = t;
        } else if (name == "PlaceObject2") {
            const int depth = t["Depth"];
            // A placement with a character and no move flag starts afresh at the origin with alpha
            // 255. With the move flag only the character changes, and position and alpha are kept.
            if (t["PlaceFlagHasCharacter"] == 1 && t["PlaceFlagMove"] != 1)
                stage[depth] = {t["CharacterId"], 0, 0, 255, ++placements};
            else if (t["PlaceFlagHasCharacter"] == 1)
                stage[depth].id = t["CharacterId"];
            if (t["PlaceFlagHasMatrix"] == 1)
                stage[depth].tx = t["Matrix"]["TranslateX"], stage[depth].ty = t["Matrix"]["TranslateY"];
            if (t.value("PlaceFlagHasColorTransform", 0) == 1 && t["ColorTransform"].contains("AlphaAddTerm"))
                stage[depth].alpha = t["ColorTransform"]["AlphaAddTerm"];
        } else if (name == "RemoveObject2") {
            stage.erase(t["Depth"].get<int>());
        } else if (name == "ShowFrame") {
            // The whole stage map is copied, so each frame keeps its own state.
            m.frames.push_back(stage);
        }
    }
}

} // namespace

Movie ReadMovie(const std::string& path)
{
    Movie m;
    const std::string out = path + ".json";
    // Standard output and error both go to a side file, which is read and then deleted, so a
    // failure can report what the dumper printed.
    const std::string command = "'" OUTPUT_TEST_PYTHON "' '" OUTPUT_TEST_DUMP_SCRIPT "' '" + path + "' > '" + out + "' 2>&1";
    const int status = std::system(command.c_str());
    const std::vector<BYTE> text = ReadFile(out);
    std::remove(out.c_str());
    const std::string printed(text.begin(), text.end());
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        m.error = "the independent parser failed: " + printed;
        return m;
    }
    // Parsing without exceptions yields a discarded value on bad text, which is reported as an
    // error instead of thrown.
    m.swf = json::parse(printed, nullptr, false);
    if (m.swf.is_discarded()) {
        m.error = "no JSON: " + printed;
        return m;
    }
    Play(m);
    return m;
}

} // namespace outtest
