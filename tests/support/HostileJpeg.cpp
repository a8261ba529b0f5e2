/*
 * Builds JPEG data with libjpeg for decoder tests. One kind is a progressive image whose last scan
 * is repeated, another a baseline header that claims any width and height but carries no scan
 * data, and the third a smooth colour picture written to a file. Encode compresses a synthetic
 * gradient into memory, and the first two build on it by editing its bytes. SmoothColour computes,
 * from the same wave functions, the colour that WriteSmoothJpeg feeds in at each pixel before
 * compression.
 */
#include <tests/support/HostileJpeg.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include <jpeglib.h>

namespace testsupport {

namespace {

// One DC scan of all three components, then each component's AC band, all at full precision.
const jpeg_scan_info kFullPrecision[] = {
    {3, {0, 1, 2, 0}, 0, 0, 0, 0},
    {1, {0, 0, 0, 0}, 1, 63, 0, 0},
    {1, {1, 0, 0, 0}, 1, 63, 0, 0},
    {1, {2, 0, 0, 0}, 1, 63, 0, 0},
};

enum class Coding { Baseline, Progressive };

std::vector<std::uint8_t> Encode(int width, int height, ScanScript script, Coding coding = Coding::Progressive)
{
    jpeg_compress_struct info;
    jpeg_error_mgr err;
    info.err = jpeg_std_error(&err);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    // Baseline keeps the single sequential scan of jpeg_set_defaults, while Refining takes
    // libjpeg's standard progression, whose later scans refine bits that earlier ones left out.
    if (coding == Coding::Baseline) {
    } else if (script == ScanScript::Refining) {
        jpeg_simple_progression(&info);
    } else {
        // Each table entry gives the component count, the component indexes, the spectral start
        // and end, and successive approximation high and low; 0 and 0 mean no refinement scans
        // follow. The static table outlives compression, as scan_info requires.
        info.scan_info = kFullPrecision;
        info.num_scans = sizeof kFullPrecision / sizeof kFullPrecision[0];
    }
    jpeg_start_compress(&info, TRUE);
    // The picture is a red ramp across, a green ramp down and a constant blue; since x stays below
    // width, x * 255 / width stays under 255.
    std::vector<JSAMPLE> row(static_cast<std::size_t>(width) * 3);
    while (info.next_scanline < info.image_height) {
        for (int x = 0; x < width; ++x) {
            row[x * 3] = static_cast<JSAMPLE>(x * 255 / width);
            row[x * 3 + 1] = static_cast<JSAMPLE>(info.next_scanline * 255 / info.image_height);
            row[x * 3 + 2] = 128;
        }
        JSAMPROW p = row.data();
        jpeg_write_scanlines(&info, &p, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    // jpeg_mem_dest allocated the buffer with malloc, so it is copied into the vector and then
    // freed.
    std::vector<std::uint8_t> out(buffer, buffer + size);
    std::free(buffer);
    return out;
}

} // namespace

std::vector<std::uint8_t> RepeatedScanJpeg(int width, int height, ScanScript script, int repeats)
{
    std::vector<std::uint8_t> jpeg = Encode(width, height, script);
    // Entropy-coded data stuffs every 0xFF with a zero, so the last FF DA is the last scan's
    // header, and the scan runs from it to the end-of-image marker.
    std::size_t last = 0;
    for (std::size_t i = 0; i + 1 < jpeg.size(); ++i)
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xDA)
            last = i;
    // The copied scan runs from its FF DA up to the two-byte end marker, and the image is cut at
    // the same point. For example, scans S1 to S4 with repeats 2 become S1 S2 S3 S4 S4 S4,
    // followed by the end marker.
    const std::vector<std::uint8_t> scan(jpeg.begin() + static_cast<long>(last), jpeg.end() - 2);
    jpeg.resize(jpeg.size() - 2);
    for (int i = 0; i < repeats; ++i)
        jpeg.insert(jpeg.end(), scan.begin(), scan.end());
    jpeg.push_back(0xFF);
    jpeg.push_back(0xD9);
    return jpeg;
}

std::vector<std::uint8_t> ClaimingJpegHeader(int width, int height)
{
    // A 16 by 16 baseline image gives one frame header and one scan header for the loop to find.
    std::vector<std::uint8_t> jpeg = Encode(16, 16, ScanScript::Refining, Coding::Baseline);
    // The bound i + 9 keeps the reads up to i + 8 inside the buffer.
    for (std::size_t i = 0; i + 9 < jpeg.size(); ++i) {
        if (jpeg[i] != 0xFF)
            continue;
        if (jpeg[i + 1] == 0xC0) { // SOF0: length (2), precision (1), height (2), width (2)
            // The sizes are stored big-endian in 16 bits, so the casts drop any higher bits; 1000,
            // for example, is written as 0x03 0xE8.
            jpeg[i + 5] = static_cast<std::uint8_t>(height >> 8), jpeg[i + 6] = static_cast<std::uint8_t>(height);
            jpeg[i + 7] = static_cast<std::uint8_t>(width >> 8), jpeg[i + 8] = static_cast<std::uint8_t>(width);
        } else if (jpeg[i + 1] == 0xDA) { // SOS: its length counts its own two bytes
            // The file ends right after the scan header, so it claims its size but holds no
            // entropy-coded data and no end marker.
            jpeg.resize(i + 2 + (static_cast<std::size_t>(jpeg[i + 2]) << 8 | jpeg[i + 3]));
            break;
        }
    }
    return jpeg;
}

namespace {

// Since the sine lies in [-1, 1], the results range from 28 to 228.
std::uint8_t Wave(double phase) { return static_cast<std::uint8_t>(std::lround(128 + 100 * std::sin(phase))); }
double RedPhase(int x) { return x / 300.0; }
double GreenPhase(int y) { return y / 250.0 + 1; }
double BluePhase(int sum) { return sum / 400.0 + 2; }

} // namespace

std::uint32_t SmoothColour(int x, int y)
{
    // The colour is packed as 0xRRGGBB: at (0, 0) red is 128, green is round(128 + 100 sin 1) =
    // 212 and blue is round(128 + 100 sin 2) = 219.
    return std::uint32_t{Wave(RedPhase(x))} << 16 | std::uint32_t{Wave(GreenPhase(y))} << 8 | Wave(BluePhase(x + y));
}

bool WriteSmoothJpeg(const std::string& path, int width, int height)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    jpeg_compress_struct info;
    jpeg_error_mgr err;
    info.err = jpeg_std_error(&err);
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, file);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    // JPEG is lossy, so even at quality 90 the decoded colours only approximate SmoothColour.
    jpeg_set_quality(&info, 90, TRUE);
    jpeg_start_compress(&info, TRUE);
    // The waves run along x, y and x + y: tables of them keep a large picture quick to write.
    std::vector<JSAMPLE> row(static_cast<std::size_t>(width) * 3), red(width), blue(width + height);
    for (int x = 0; x < width; ++x)
        red[x] = Wave(RedPhase(x));
    // Blue follows the diagonal x + y, so its table needs width + height entries.
    for (int sum = 0; sum < width + height; ++sum)
        blue[sum] = Wave(BluePhase(sum));
    while (info.next_scanline < info.image_height) {
        const int y = static_cast<int>(info.next_scanline);
        const JSAMPLE green = Wave(GreenPhase(y));
        for (int x = 0; x < width; ++x) {
            row[x * 3] = red[x];
            row[x * 3 + 1] = green;
            row[x * 3 + 2] = blue[x + y];
        }
        JSAMPROW p = row.data();
        jpeg_write_scanlines(&info, &p, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    // The result of fclose counts, so a failed final flush reports failure.
    return std::fclose(file) == 0;
}

} // namespace testsupport
