#include <QvImgZunt/swf/tests/SwfTestSupport.h>

#include <QvImgZunt/swf/EM_SWFColorOverEffect2D.h>
#include <QvImgZunt/swf/EM_SWFImage.h>
#include <QvImgZunt/swf/EM_SWFImageButton.h>
#include <QvImgZunt/swf/EM_SWFMoveEffect2D.h>
#include <QvImgZunt/swf/SWFMovie.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include <jpeglib.h>

using namespace win;

namespace swftest {

TempFolder::TempFolder()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "swf-test-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("cannot make a temporary folder");
    m_path = pattern;
    setenv("ZUNT_PREFIX", (m_path + "/prefix").c_str(), 1);
}

TempFolder::~TempFolder()
{
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
}

std::vector<BYTE> ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<BYTE>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool WriteBytes(const std::string& path, const std::vector<BYTE>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

namespace {

constexpr int kComponents = 3;

struct JpegError {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

void JumpOnError(j_common_ptr info) { std::longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1); }

// Owns the jump buffer; holds no object with a destructor in this frame.
bool CompressRows(jpeg_compress_struct& c, JpegError& error, const BYTE* rgb, int width, int height, int quality,
                  unsigned char** out, unsigned long* outSize)
{
    c.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = JumpOnError;
    if (setjmp(error.jump)) {
        jpeg_destroy_compress(&c);
        return false;
    }
    jpeg_create_compress(&c);
    jpeg_mem_dest(&c, out, outSize);
    c.image_width = static_cast<JDIMENSION>(width);
    c.image_height = static_cast<JDIMENSION>(height);
    c.input_components = kComponents;
    c.in_color_space = JCS_RGB;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, quality, TRUE);
    jpeg_start_compress(&c, TRUE);
    while (c.next_scanline < c.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(rgb + static_cast<size_t>(c.next_scanline) * width * kComponents);
        jpeg_write_scanlines(&c, &row, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    return true;
}

bool DecompressAll(jpeg_decompress_struct& d, JpegError& error, const BYTE* jpeg, size_t size, BYTE* row,
                   size_t rowCapacity, DecodedJpeg& out)
{
    d.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = JumpOnError;
    if (setjmp(error.jump)) {
        jpeg_destroy_decompress(&d);
        return false;
    }
    jpeg_create_decompress(&d);
    jpeg_mem_src(&d, jpeg, static_cast<unsigned long>(size));
    jpeg_read_header(&d, TRUE);
    jpeg_start_decompress(&d);
    if (static_cast<size_t>(d.output_width) * d.output_components > rowCapacity)
        longjmp(error.jump, 1);
    while (d.output_scanline < d.output_height)
        jpeg_read_scanlines(&d, &row, 1);
    out.width = static_cast<int>(d.output_width);
    out.height = static_cast<int>(d.output_height);
    out.components = d.output_components;
    jpeg_finish_decompress(&d);
    jpeg_destroy_decompress(&d);
    return true;
}

} // namespace

std::vector<BYTE> EncodeJpeg(int width, int height, DWORD baseRgb, int quality)
{
    std::vector<BYTE> rgb(static_cast<size_t>(width) * height * kComponents);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            BYTE* p = &rgb[(static_cast<size_t>(y) * width + x) * kComponents];
            int shade = (x + y) * 64 / std::max(1, width + height);
            p[0] = static_cast<BYTE>(std::min(255, static_cast<int>((baseRgb >> 16) & 0xFF) + shade));
            p[1] = static_cast<BYTE>(std::min(255, static_cast<int>((baseRgb >> 8) & 0xFF) + shade));
            p[2] = static_cast<BYTE>(std::min(255, static_cast<int>(baseRgb & 0xFF) + shade));
        }
    }
    jpeg_compress_struct c{};
    JpegError error{};
    unsigned char* out = nullptr;
    unsigned long outSize = 0;
    std::vector<BYTE> jpeg;
    if (CompressRows(c, error, rgb.data(), width, height, quality, &out, &outSize))
        jpeg.assign(out, out + outSize);
    std::free(out);
    return jpeg;
}

bool DecodeJpeg(const std::vector<BYTE>& jpeg, DecodedJpeg& out)
{
    constexpr size_t kMaxRow = 65535 * 4;
    std::vector<BYTE> row(kMaxRow);
    jpeg_decompress_struct d{};
    JpegError error{};
    return !jpeg.empty() && DecompressAll(d, error, jpeg.data(), jpeg.size(), row.data(), row.size(), out);
}

namespace {

constexpr int kLayerBounds[] = {10, 10, 1000};
constexpr int kPictureLayer = 0;
constexpr int kColorLayer = 1;
constexpr DWORD kWhite = 0xFFFFFFFF, kBlack = 0xFF000000;
constexpr int kMoveDirections[] = {0, 0, 0, 3, 5, 6, 0, 0}; // by effect; used for 3-6 only

std::unique_ptr<EM_SWFEffect> Transition(SWFMovie& movie, int effect, EM_SWFObject* from, EM_SWFObject* to,
                                         int frames, int width, int height)
{
    if (effect == 1 || effect == 2)
        return std::make_unique<EM_SWFColorOverEffect2D>(&movie, from, to, frames, kColorLayer,
                                                         effect == 1 ? kWhite : kBlack);
    if (effect >= 3 && effect <= 6)
        return std::make_unique<EM_SWFMoveEffect2D>(from, to, frames, kMoveDirections[effect], width, height);
    return nullptr;
}

} // namespace

void BuildSlideShow(SWFMovie& movie, const std::vector<SlidePicture>& pictures, int width, int height,
                    int frameRate)
{
    const float d = 1.0f / static_cast<float>(frameRate);
    const double r = 1.0 / static_cast<double>(d);
    const float rf = static_cast<float>(r);
    const bool closing = pictures.back().effect != 0;
    double total = closing ? 0.5 : 0.0;
    for (const SlidePicture& p : pictures)
        total += p.seconds;
    movie.SetHeader(6, width, height, static_cast<DWORD>(frameRate), static_cast<int>(r * total));
    for (int bound : kLayerBounds)
        movie.AddDepthLayer(bound);
    const size_t count = pictures.size() + (closing ? 1 : 0);
    float elapsed = 0;
    int start = 0;
    EM_SWFObject* previous = nullptr;
    for (size_t k = 0; k < count; ++k) {
        const SlidePicture& p = pictures[k == pictures.size() ? 0 : k];
        auto image = std::make_unique<EM_SWFImage>();
        image->Set(kPictureLayer, p.jpeg, 0, 0, width, height);
        elapsed += p.seconds;
        int end = static_cast<int>(rf * elapsed);
        image->SetFrameSpan(start, end);
        start = end;
        EM_SWFObject* current = movie.AddObject(std::move(image));
        if (k > 0) {
            float longest = k == pictures.size() ? 1.0f : 1.5f;
            int frames = static_cast<int>(std::min(longest, p.seconds) * 0.5f * rf);
            if (auto effect = Transition(movie, pictures[k - 1].effect, previous, current, frames, width, height))
                movie.AddEffect(std::move(effect));
        }
        previous = current;
    }
}

namespace {

EM_SWFObject* AddFlipButton(SWFMovie& movie, const FlipPicture& picture, int frame, int stageWidth,
                            int stageHeight, WORD condition, WORD target)
{
    constexpr BYTE kAllStates = 15;
    auto button = std::make_unique<EM_SWFImageButton>();
    button->Set(0, (stageWidth - picture.width) / 2, (stageHeight - picture.height) / 2);
    button->AddStateImage(kAllStates, picture.jpeg, picture.width, picture.height);
    button->AddAction(condition, movie.AdoptAction(std::make_unique<SWFActionGotoFrame>(target)));
    button->AddAction(condition, movie.AdoptAction(std::make_unique<SWFActionStop>()));
    button->SetFrameSpan(frame, frame);
    return movie.AddObject(std::move(button));
}

} // namespace

void BuildFlipShow(SWFMovie& movie, const FlipPicture& first, const FlipPicture& second, int frameRate)
{
    constexpr int kFlipLayerBound = 256;
    int width = std::max(first.width, second.width), height = std::max(first.height, second.height);
    movie.AddDepthLayer(kFlipLayerBound);
    movie.SetHeader(6, width, height, static_cast<DWORD>(frameRate), 2);
    auto stop = std::make_unique<EM_SWFFrameAction>();
    stop->Init(0, movie.AdoptAction(std::make_unique<SWFActionStop>()));
    movie.AddFrameAction(std::move(stop));
    AddFlipButton(movie, first, 0, width, height, SWFButtonCondAction::kIdleToOverUp, 1);
    AddFlipButton(movie, second, 1, width, height, SWFButtonCondAction::kOverUpToIdle, 0);
}

} // namespace swftest
