#pragma once

// The editor as the control lays it out, for the palette's tests: a 900 x 650 window with the
// pool's strip, the canvas and the palette, forwarding the messages the control forwards. The
// member's questions, the colour dialog and the domain page are answered and recorded here.

#include <QvImgZunt/canvas/CCanvas.h>
#include <QvImgZunt/pool/CImagePool.h>
#include <QvImgZunt/ui/CMenuPalette.h>

#include <platform/framework/Wnd.h>

#include <functional>
#include <string>
#include <vector>

namespace palette_test {

inline constexpr win::SIZE kHostSize{900, 650};
inline constexpr win::RECT kCanvasRect{148, 117, 880, 640};

struct Answers : CMenuPalette::Prompts, CCanvas::Prompts, CImagePool::Prompts, CColorPalette::ColorChooser {
    int Message(win::HWND, const char* text, const char*, win::UINT) override;
    bool ShowPage(const std::string& url, const std::string& options) override;
    int Ask(win::HWND, const char* text, win::UINT) override;
    int Message(win::HWND, const char* text, win::UINT) override;
    bool Choose(win::HWND, win::COLORREF& colour) override;
    std::vector<std::string> messages;
    std::vector<std::string> pages;
    int answer = 6; // IDYES
    win::COLORREF chosen = 0;
};

class PaletteHost : public fw::Wnd, private CImagePool::CUserCallback {
public:
    explicit PaletteHost(int mode = 0, const std::string& sign = "");
    ~PaletteHost() override;
    bool Ready() const { return m_hWnd != nullptr; }
    CMenuPalette& Palette() { return palette_; }
    CCanvas& Canvas() { return canvas_; }
    CImagePool& Pool() { return pool_; }
    Answers& Recorded() { return answers_; }
    CImageDocument* Document() const { return canvas_.GetDocument(); }
    // The merged sheet: every picture narrowed and laid down a diagonal, or each back alone.
    void SetMerged(bool merged);

protected:
    win::LRESULT WindowProc(win::UINT message, win::WPARAM wparam, win::LPARAM lparam) override;

private:
    void OnImageAdded(ImageEntry& entry) override;
    void OnImageRemoved(ImageEntry& entry) override;
    void OnImageSelected(ImageEntry* entry) override;
    void OnImageFreed(ImageEntry& entry) override { OnImageRemoved(entry); }
    void OnImageCountChanged(int) override {}

    Answers answers_;
    CMenuPalette palette_;
    // The canvas before the pool: the pool's end frees the documents the canvas shows.
    CCanvas canvas_;
    CImagePool pool_;
    int mode_;
    std::string sign_;
};

void Pump();
// Runs the injected input on a thread of its own while this thread takes it.
bool Inject(const std::function<bool()>& steps);
bool PumpUntil(const std::function<bool()>& done, win::DWORD limit_ms = 5000);
bool ClickAt(win::POINT p);
bool DragAlong(win::POINT from, win::POINT to);
bool Keys(std::initializer_list<int> keys);
// The centre of a window (a child of the host) in screen and host client coordinates alike.
win::POINT CentreOf(win::HWND window);
win::POINT CentreOf(const win::RECT& r);
// The host's client point of a canvas point.
win::POINT OnCanvas(CCanvas& canvas, win::POINT picture_point);
// A photo-like JPEG in drive C: of the test prefix; its Windows path.
std::string WritePicture(const std::string& name, int width, int height, int hue);
bool Screenshot(win::HWND window, const std::string& name);

} // namespace palette_test
