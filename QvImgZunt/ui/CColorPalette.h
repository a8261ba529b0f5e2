#pragma once

// The colour widget of the text, paint and balloon panels: a palette bitmap of colour cells, a
// row of the eight colours used last, the swatch of the current colour, and two buttons, the
// eyedropper (135) and more colours (136, the system colour dialog). It paints into its owner
// window and is offered the owner's clicks and commands.

#include <QvImgZunt/ui/CBitmapButton.h>

#include <platform/base/Types.h>

#include <string>
#include <vector>

inline constexpr int IDC_EYEDROPPER = 135;
inline constexpr int IDC_MORE_COLORS = 136;

class CColorPalette {
public:
    class CUserCallback {
    public:
        virtual ~CUserCallback() = default;
        virtual void OnEyedropper() = 0;
        virtual void OnColorSelected(win::COLORREF colour) = 0;
    };
    // The colour dialog, which tests answer themselves.
    struct ColorChooser {
        virtual ~ColorChooser() = default;
        virtual bool Choose(win::HWND owner, win::COLORREF& colour);
    };

    void Create(win::HWND owner, const win::RECT& rect, const char* palette, const char* eyedropper,
                const char* more, CUserCallback* callback);
    void Draw(win::HDC dc, bool whole) const;
    // A click on the widget takes the colour under it (as the member sees it) for the current one.
    bool HitTest(win::POINT p);
    void SetColor(win::COLORREF colour, bool make_current);
    bool OnClick(int id, int code);
    void SetEyedropperPressed(bool pressed);
    void Show(bool show);
    win::COLORREF Current() const { return current_; }
    const std::vector<win::COLORREF>& Recent() const { return recent_; }
    const win::RECT& Rect() const { return rect_; }
    CBitmapButton& EyedropperButton() { return eyedropper_; }
    CBitmapButton& MoreButton() { return more_; }
    static void SetChooser(ColorChooser* chooser);

private:
    void Redraw(bool whole) const;
    win::RECT Offset(const win::RECT& r) const;

    win::HWND owner_ = nullptr;
    std::string palette_;
    win::RECT rect_{};
    win::COLORREF current_ = 0;
    std::vector<win::COLORREF> recent_;
    CBitmapButton eyedropper_;
    CBitmapButton more_;
    CUserCallback* callback_ = nullptr;
};
