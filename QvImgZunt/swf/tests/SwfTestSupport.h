#pragma once

// Helpers shared by the movie writer's tests and its benchmark: a temporary folder that is also
// the prefix, JPEG pictures made and decoded with libjpeg, and the two movies the image editor
// composes (slide show and flip show), built here from ready JPEG files.

#include <platform/base/Types.h>

#include <string>
#include <vector>

class SWFMovie;

namespace swftest {

// A fresh folder under the system's temporary folder, removed with everything in it; ZUNT_PREFIX
// points inside it while it lives.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& Path() const { return m_path; }
    std::string File(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

std::vector<win::BYTE> ReadBytes(const std::string& path);
bool WriteBytes(const std::string& path, const std::vector<win::BYTE>& bytes);

// A picture of the given size: a diagonal gradient over the base colour, so that pictures of one
// size still differ.
std::vector<win::BYTE> EncodeJpeg(int width, int height, win::DWORD baseRgb, int quality = 95);

struct DecodedJpeg {
    int width = 0;
    int height = 0;
    int components = 0;
};
// FALSE when libjpeg cannot decode the bytes.
bool DecodeJpeg(const std::vector<win::BYTE>& jpeg, DecodedJpeg& out);

struct SlidePicture {
    std::string jpeg; // already the stage size, as the editor centres each picture on white
    int effect = 0;   // 0 cut, 1 white, 2 black, 3-6 moves, 7 mouse-over
    float seconds = 1.0f;
};

// The image editor's slide show: one picture object per picture, a closing copy of the first
// when the last one has an effect, transitions by the leaving picture's effect.
void BuildSlideShow(SWFMovie& movie, const std::vector<SlidePicture>& pictures, int width, int height,
                    int frameRate);

struct FlipPicture {
    std::string jpeg;
    int width = 0;
    int height = 0;
};
// The two-frame flip show: two buttons, each swapping to the other picture under the pointer.
void BuildFlipShow(SWFMovie& movie, const FlipPicture& first, const FlipPicture& second, int frameRate);

} // namespace swftest
