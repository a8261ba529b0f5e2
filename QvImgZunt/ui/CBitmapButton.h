#pragma once

// A push button of the palette drawn from a horizontal strip bitmap of button-wide images, with
// four image indices (normal, pushed, hover, disabled). It tells its parent of a click with
// WM_COMMAND (BN_CLICKED) like a system button, may show the hand cursor, and may carry a
// tooltip of its own (the standard tooltip control).

#include <platform/base/Types.h>
#include <platform/framework/Wnd.h>

#include <map>
#include <memory>
#include <string>

struct ButtonImages {
    int normal = 0, pushed = 1, hover = 1, disabled = 0;
};

class CBitmapButton : public fw::Wnd {
public:
    static const char* const kClassName;
    ~CBitmapButton() override;
    // `visible` gives WS_VISIBLE; the tooltip is made only for a text that is not empty.
    bool Create(win::HWND parent, int id, const win::RECT& rect, const char* bitmap, bool visible,
                ButtonImages images, bool hand_cursor, const char* tooltip = nullptr);
    void SetImages(ButtonImages images);
    const ButtonImages& Images() const { return images_; }
    int Id() const { return id_; }
    win::HWND Tooltip() const { return tooltip_; }
    // The image index shown now.
    int ShownImage() const;

protected:
    win::LRESULT WindowProc(win::UINT message, win::WPARAM wparam, win::LPARAM lparam) override;

private:
    void Paint();
    bool Inside(win::LPARAM lparam) const;

    int id_ = 0;
    std::string bitmap_;
    ButtonImages images_;
    bool hand_ = false;
    bool hover_ = false;
    bool pressed_ = false;
    bool inside_ = false;
    win::HWND tooltip_ = nullptr;
};

// Places the tooltip showing `tool`, if it is one of these buttons', just above the button's top
// left corner inside `parent`; false when none of them shows it.
bool PlaceButtonTooltip(const std::map<int, std::unique_ptr<CBitmapButton>>& buttons, win::UINT_PTR tool,
                        win::HWND parent);
