/*
 * Builds the test window that hosts the image pool's strip, the canvas and the palette, and routes
 * mouse, command, notify and colour messages among them. Answers stands in for every prompt and
 * records the messages and pages it receives. It returns a preset answer or colour so tests can
 * script replies. The host's pool callbacks keep each entry's document and the canvas's current
 * document in step. The free functions drive the window: they inject input and pump messages until
 * a condition holds, and they also write synthetic JPEG pictures and save PNG screenshots.
 */
#include "PaletteHost.h"
#include <tests/support/PictureFolder.h>

#include <PngWriter.h>

#include <QvImgZunt/document/CImageDocument.h>
#include <QvImgZunt/imaging/ImageSurface.h>

#include <platform/base/Tick.h>
#include <platform/gdi/Gdi.h>
#include <platform/kernel/Sync.h>
#include <platform/kernel/Thread.h>
#include <platform/user/Controls.h>
#include <platform/user/Tooltip.h>
#include <platform/user/Injection.h>
#include <platform/user/NotifyHeader.h>
#include <platform/user/User.h>
#include <platform/user/WindowSurface.h>
#include <tests/support/Pump.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>

using namespace win;

namespace palette_test {

namespace {
const char kHostClass[] = "ZuntPaletteTestHost";
constexpr int kMergedWidth = 580;
constexpr int kMergedPictureWidth = 300;
} // namespace

// Records the text and returns the preset answer, which tests change to script Yes or No.
int Answers::Message(HWND, const char* text, const char*, UINT)
{
    messages.push_back(text);
    return answer;
}

// Records the URL and reports the page as shown.
bool Answers::ShowPage(const std::string& url, const std::string&)
{
    pages.push_back(url);
    return true;
}

int Answers::Ask(HWND, const char* text, UINT)
{
    messages.push_back(text);
    return answer;
}

int Answers::Message(HWND, const char* text, UINT)
{
    messages.push_back(text);
    return answer;
}

// Hands back the preset colour and reports it as chosen.
bool Answers::Choose(HWND, COLORREF& colour)
{
    colour = chosen;
    return true;
}

PaletteHost::PaletteHost(int mode, const std::string& sign)
    : canvas_(&palette_, &pool_), mode_(mode), sign_(sign)
{
    // The static local registers the class only once per process, however many hosts are built.
    static const ATOM atom = RegisterClass(kHostClass, 0, LoadCursor(nullptr, IDC_ARROW));
    (void)atom;
    // The prompts are wired before any window is created, so prompts raised during creation
    // already reach answers_.
    CColorPalette::SetChooser(&answers_);
    canvas_.SetPrompts(&answers_);
    pool_.SetPrompts(&answers_);
    if (!CreateEx(0, kHostClass, "Image Tool", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, kHostSize.cx,
                  kHostSize.cy, nullptr))
        return;
    pool_.Create(m_hWnd, mode, 0, 0, 5, 10, this);
    canvas_.SetDefaultSize(mode == 2 ? 580 : 1024, kMergedWidth);
    canvas_.Create(m_hWnd, kCanvasRect);
    palette_.SetPrompts(&answers_);
    // The palette is created after the canvas because it is given the canvas to drive.
    palette_.Create(m_hWnd, &canvas_, mode, sign, StampSettings{});
    SetForegroundWindow(m_hWnd);
    UpdateWindow(m_hWnd);
}

PaletteHost::~PaletteHost()
{
    // The chooser is static and points at this host's answers_, so it is cleared before they are
    // destroyed.
    CColorPalette::SetChooser(nullptr);
    if (m_hWnd)
        DestroyWindow();
}

// The canvas loads the document, and the pool's entry owns it.
void PaletteHost::OnImageAdded(ImageEntry& entry) { entry.document = canvas_.LoadDocument(entry.path); }

void PaletteHost::OnImageRemoved(ImageEntry& entry)
{
    // The canvas is detached first so it never keeps a pointer to a document that is about to be
    // freed.
    if (canvas_.GetDocument() == entry.document.get())
        canvas_.SetDocument(nullptr);
    entry.document.reset();
}

void PaletteHost::OnImageSelected(ImageEntry* entry) { canvas_.SetDocument(entry ? entry->document.get() : nullptr); }

void PaletteHost::SetMerged(bool merged)
{
    // The selection is dropped first, since the layout below moves and resizes the documents.
    canvas_.Select(nullptr);
    const int n = pool_.GetCount();
    for (int i = 0; i < n; i++) {
        CImageDocument* doc = pool_.GetDocument(i);
        if (!doc)
            continue;
        if (merged) {
            if (n > 1 && doc->GetImageWidth() > kMergedPictureWidth)
                canvas_.ResizeImage(kMergedPictureWidth, doc);
            // Example: with 3 documents the step is 580/4 = 145, so the origins are (0,0),
            // (145,72) and (290,145).
            const int step = kMergedWidth / (n + 1);
            doc->SetOrigin(i * step, i * step / 2);
            // The document the canvas is showing is skipped, and only the others have their
            // components shown or hidden.
            if (doc != canvas_.GetDocument())
                canvas_.ShowComponents(true, doc);
        } else {
            doc->SetOrigin(0, 0);
            if (doc != canvas_.GetDocument())
                canvas_.ShowComponents(false, doc);
        }
    }
    palette_.FillSizeCombo();
    palette_.ShowFramePanel(merged);
    canvas_.SetToolMode(TOOL_SELECT);
    canvas_.Relayout();
    InvalidateRect(m_hWnd, nullptr, TRUE);
}

LRESULT PaletteHost::WindowProc(UINT message, WPARAM wparam, LPARAM lparam)
{
    // The signed-short casts keep negative client coordinates intact.
    const POINT at{static_cast<short>(LOWORD(lparam)), static_cast<short>(HIWORD(lparam))};
    switch (message) {
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(m_hWnd, &ps);
        RECT all{0, 0, kHostSize.cx, kHostSize.cy};
        // The whole client area is painted white here, which is why WM_ERASEBKGND can skip the
        // default erase.
        FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        pool_.OnPaint(dc);
        palette_.OnPaint(dc);
        EndPaint(m_hWnd, &ps);
        palette_.RedrawImageInfo();
        return 0;
    }
    case WM_ERASEBKGND:
        return 1;
    case WM_COMMAND: {
        const int id = LOWORD(wparam), code = HIWORD(wparam);
        // The merge box is handled here because the sheet layout spans the pool, the canvas and
        // the palette.
        if (id == IDC_PALETTE_MERGE && code == BN_CLICKED) {
            SetMerged(palette_.IsMergeChecked());
            return 0;
        }
        // The pool gets the first chance at a command, and the palette sees it only if the pool
        // does not take it.
        if (!pool_.OnCommand(id, code))
            palette_.OnCommand(id, code);
        return 0;
    }
    case WM_NOTIFY: {
        const auto* header = reinterpret_cast<const NMHDR*>(lparam);
        if (header && header->code == TTN_SHOW)
            return palette_.OnToolTipShow(header->idFrom) ? TRUE : FALSE;
        return 0;
    }
    case WM_HSCROLL:
        palette_.OnHScroll(LOWORD(wparam), HIWORD(wparam), reinterpret_cast<HWND>(lparam));
        return 0;
    case WM_CTLCOLORSTATIC:
        if (HBRUSH brush = palette_.OnCtlColorStatic(reinterpret_cast<HDC>(wparam), reinterpret_cast<HWND>(lparam)))
            return reinterpret_cast<LRESULT>(brush);
        break;
    case WM_LBUTTONDOWN:
        // The palette takes the click first; otherwise a thumbnail becomes the hot item and the
        // canvas shows its document; otherwise a button hit, non-zero, runs as a command with code
        // 0.
        if (palette_.OnLButtonDown(static_cast<UINT>(wparam), at))
            return 0;
        if (const int thumb = pool_.HitTestThumb(at); thumb >= 0) {
            pool_.SetHotItem(thumb);
            canvas_.SetDocument(pool_.GetDocument(thumb));
        } else if (const int button = pool_.HitTestButton(at)) {
            pool_.OnCommand(button, 0);
        }
        return 0;
    case WM_LBUTTONUP:
        palette_.OnLButtonUp(static_cast<UINT>(wparam), at);
        return 0;
    default:
        break;
    }
    return Default(message, wparam, lparam);
}

void Pump()
{
    testsupport::DispatchWaiting();
}

bool Inject(const std::function<bool()>& steps)
{
    return testsupport::InjectPumping(steps);
}

bool PumpUntil(const std::function<bool()>& done, DWORD limit_ms)
{
    const DWORD start = GetTickCount();
    // Each pass waits up to 20 ms for input before dispatching. The unsigned tick difference stays
    // correct across wraparound.
    while (!done() && GetTickCount() - start < limit_ms) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
        Pump();
    }
    // Checked once more so that a condition met on the last pass still counts.
    return done();
}

bool ClickAt(POINT p)
{
    return Inject([p] { return desktop::MouseMove(p) && desktop::Click(p); });
}

bool DragAlong(POINT from, POINT to)
{
    return Inject([from, to] { return desktop::MouseMove(from) && desktop::Drag(from, to, 12); });
}

bool Keys(std::initializer_list<int> keys)
{
    // The keys are copied because the lambda runs in Inject, where the initializer list's array
    // may no longer exist. The first key that fails stops the sequence.
    std::vector<int> list(keys);
    return Inject([list] {
        for (int key : list)
            if (!desktop::PressKey(key))
                return false;
        return true;
    });
}

POINT CentreOf(HWND window)
{
    RECT r;
    // These are screen coordinates.
    GetWindowRect(window, &r);
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

POINT CentreOf(const RECT& r) { return {(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

POINT OnCanvas(CCanvas& canvas, POINT p)
{
    // The canvas must have a current document. Example: with picture.left 10, p.x 20 and no
    // scroll, x is 148+10+20 = 178.
    const RECT picture = canvas.GetPictureRect(*canvas.GetDocument());
    const POINT scroll = canvas.ScrollPosition();
    return {kCanvasRect.left + picture.left + p.x - scroll.x, kCanvasRect.top + picture.top + p.y - scroll.y};
}

std::string WritePicture(const std::string& name, int width, int height, int hue)
{
    ImageSurface s;
    s.Create(nullptr, width, height, 0);
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++) {
            const double fx = static_cast<double>(x) / width, fy = static_cast<double>(y) / height;
            const double hill = 0.62 + 0.08 * std::sin(fx * 6.0 + hue);
            // The vertical distance is scaled by height/width so the sun is round on a non-square
            // picture.
            const bool sun = std::hypot(fx - 0.72, (fy - 0.28) * height / width) < 0.09;
            // hue shifts the hill's phase and its red. For example, hue 1 gives a hill red of 60 +
            // 9%50 = 69.
            const int r = fy > hill ? 60 + hue * 9 % 50 : sun ? 252 : 120 + static_cast<int>(90 * fy);
            const int g = fy > hill ? 140 : sun ? 206 : 170 + static_cast<int>(60 * fy);
            const int b = fy > hill ? 70 : sun ? 90 : 235;
            s.SetPixel(x, y, 0xFF000000u | r << 16 | g << 8 | b);
        }
    // ZUNT_PREFIX must be set. The file is written under the prefix's drive_c, and the same file's
    // Windows path is returned.
    const std::string linux_path = std::string(std::getenv("ZUNT_PREFIX")) + "/drive_c/" + name;
    s.SaveJpeg(linux_path.c_str(), 90);
    return "C:\\" + name;
}

bool Screenshot(HWND window, const std::string& name)
{
    // Pending paints are flushed first so the capture shows the current state. The result is false
    // if the capture or the PNG write fails.
    UpdateWindow(window);
    desktop::Image image;
    if (!desktop::CaptureWindow(window, &image))
        return false;
    std::string error;
    return WritePng(testsupport::PictureFolder() + "/" + name, image, &error);
}

} // namespace palette_test
