#pragma once

// What the output's tests share: pictures drawn in code as the composite, a fresh prefix with its
// temporary folder, movies read back tag by tag by the independent parser and played as a player
// keeps its display list.

#include <QvImgZunt/output/IPictureComposite.h>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace outtest {

// Picture i is a texture over its own colour, so pictures differ and JPEG sizes are those of
// photos rather than flat colours.
struct FakePicture {
    int width = 0, height = 0;
    win::DWORD rgb = 0;
    bool broken = false; // Compose fails
    // Not 0: each channel of each pixel is the colour's own, moved by up to 20 at random from this
    // seed, so that the picture is fine noise.
    std::uint32_t noise = 0;
};

class FakeComposite : public IPictureComposite {
public:
    explicit FakeComposite(std::vector<FakePicture> pictures) : pictures_(std::move(pictures)) {}
    int PictureCount() const override { return static_cast<int>(pictures_.size()); }
    win::SIZE PictureSize(int index) const override;
    // The merged sheet lays the pictures side by side.
    bool Compose(int index, ImageSurface& out) override;

private:
    std::vector<FakePicture> pictures_;
};

win::DWORD PictureColour(win::DWORD rgb, int x, int y);

// A prefix of its own for the test; the control's temporary folder inside it.
class Prefix {
public:
    Prefix();
    ~Prefix();
    const std::string& TempFolder() const { return temp_; }   // Windows path, trailing backslash
    std::string Linux(const std::string& windows) const;
    // The names in the temporary folder.
    std::vector<std::string> TempFiles() const;
    static void RemoveTempFiles(const Prefix& prefix);

private:
    std::string root_;
    std::string temp_;
};

std::vector<win::BYTE> ReadFile(const std::string& linux_path);
bool WriteFile(const std::string& linux_path, const std::vector<win::BYTE>& bytes);
// PSNR in dB of the picture file against the composite; -1 when it does not decode or differs in size.
double Psnr(const std::string& linux_path, const ImageSurface& expected);

// One character on the stage as shown in a frame.
struct Shown {
    int id = 0;
    long tx = 0, ty = 0;  // twips
    int alpha = 255;      // from a colour transform's add term, when it has one
    int placed = 0;       // placements so far when this one was placed: later is newer
};

// The movie as the independent parser reads it, played: the display list of every frame, what
// each character is, and each bitmap's decoded centre colour.
struct Movie {
    nlohmann::json swf;
    std::vector<std::map<int, Shown>> frames;   // depth to character
    std::map<int, std::string> kinds;           // "bitmap", "picture", "rect", "button"
    std::map<int, int> shapeBitmap;             // picture shape to its bitmap
    std::map<int, win::DWORD> bitmapCentre;     // bitmap to the colour at its centre
    std::map<int, nlohmann::json> buttons;
    std::string error;
};
Movie ReadMovie(const std::string& linux_path);

} // namespace outtest
