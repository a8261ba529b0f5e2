#pragma once

// The notifier's own message box: a borderless dialog shaped and painted by one of four
// background pictures, a caption line, the message, one of five rows of skin buttons and a close
// button. The result of DoModal is the button's (IDOK, IDCANCEL, IDYES, IDNO, 4, 5, or 8 for the
// close button, Escape where the row has no answer for it, and WM_CLOSE).
//
// Chosen here: a background kind outside 0 to 3 takes kind 0's picture, so the box is never
// shaped from a picture it does not have; the window takes its picture's size, so that the
// picture, its shape and the centring agree. The message is measured in the Korean face of the
// caption (Latin letters of the same text from the same face, at the same size) across the
// picture's width; a message taller than the room above the picture's separator makes the box
// taller by the rows it lacks (the picture's plain row above the separator repeated), so that
// neither the separator nor the buttons cover any of its lines.

#include "CPngButton.h"

#include <platform/framework/Dialog.h>

#include <memory>
#include <string>

class CMyMessageDlg : public fw::Dialog {
public:
    enum Control : win::UINT {
        kCaptionText = 1013,
        kMessageText = 2006,
        kOk = 1139,
        kCancel = 1140,
        kYes = 1141,
        kNo = 1142,
        kFourth = 1143,
        kFifth = 1144,
        kClose = 2002,
    };
    static constexpr int kResultFourth = 4;
    static constexpr int kResultFifth = 5;
    static constexpr int kResultClose = 8;
    static constexpr int kButtonPitch = 79;
    static constexpr int kButtonRowFromBottom = 40;
    static constexpr int kTwoButtonRow = 148;
    static constexpr int kThreeButtonRow = 227;
    static constexpr int kOneButton = 69;
    static constexpr int kCloseFromRight = 20;
    static constexpr int kCloseTop = 5;
    static constexpr int kKinds = 4;
    // The message: inside the picture's sides, below its caption band and above the separator
    // drawn kSeparatorFromBottom rows above its bottom edge, kMessageGap rows clear of it.
    static constexpr int kMessageLeft = 14;
    static constexpr int kMessageTop = 32;
    static constexpr int kSeparatorFromBottom = 50;
    static constexpr int kMessageGap = 5;
    static constexpr int kMessageFontPixels = 12;
    static constexpr int kSets = 5;

    // The background pictures by kind, and the pictures of the buttons.
    static constexpr win::UINT kBackgroundPng[kKinds] = {459, 460, 458, 461};
    static constexpr win::UINT kOkPng = 3153, kCancelPng = 3154, kYesPng = 3151, kNoPng = 3152, kFourthPng = 3155,
                               kFifthPng = 3156, kClosePng = 3011;

    static const win::DIALOGTEMPLATE kTemplate; // dialog 105

    CMyMessageDlg(fw::Wnd* owner, std::string message, std::string caption, int button_set, int background_kind,
                  bool enter_accepted);
    ~CMyMessageDlg() override;

    int GetButtonSet() const { return m_button_set; }
    int GetBackgroundKind() const { return m_background_kind; }
    // Shows this message in place of the one shown, the box made as tall as the new one needs.
    void ReplaceMessage(std::string message);

protected:
    win::BOOL OnInitDialog() override;
    win::BOOL OnCommand(win::WPARAM wparam, win::LPARAM lparam) override;
    win::BOOL PreTranslateMessage(win::MSG* msg) override;
    void OnClose() override;
    win::LRESULT WindowProc(win::UINT message, win::WPARAM wparam, win::LPARAM lparam) override;

private:
    void OnPaint();
    win::LRESULT OnCtlColor(win::UINT message, win::HDC hdc, win::HWND control);
    void Layout();
    // Creates the button at top_left, or moves it there when it is made already.
    void PlaceButton(CPngButton& button, win::POINT top_left);
    void PlaceButtons(int width, int height);
    // Places the message and answers the box's height: the picture's, or taller for a long message.
    int PlaceMessage(int width, int height);
    // The picture made taller by `extra` rows above its separator (null when there is no picture).
    win::Gdiplus::Bitmap* TallerBackground(int extra) const;
    int EnterResult() const;
    int EscapeResult() const;

    fw::Wnd* m_owner;
    CPngButton m_ok{kOk, kOkPng};
    CPngButton m_cancel{kCancel, kCancelPng};
    CPngButton m_yes{kYes, kYesPng};
    CPngButton m_no{kNo, kNoPng};
    CPngButton m_fourth{kFourth, kFourthPng};
    CPngButton m_fifth{kFifth, kFifthPng};
    CPngButton m_close{kClose, kClosePng};
    std::string m_message;
    std::string m_caption;
    int m_button_set;
    int m_background_kind;
    bool m_enter_accepted;
    win::Gdiplus::Bitmap* m_background = nullptr;
    win::HFONT m_caption_font = nullptr;
    win::HFONT m_message_font = nullptr;
};
