#pragma once

// A button made of pictures, one per set of states, with actions per condition.

#include <QvImgZunt/swf/EM_SWFObject.h>
#include <QvImgZunt/swf/SWFDefineBitsJPEG2.h>
#include <QvImgZunt/swf/SWFDefineButton2.h>
#include <QvImgZunt/swf/SWFDefineShape2_Image.h>
#include <QvImgZunt/swf/SWFDefineShape2_Rect.h>

#include <string>

class EM_SWFImageButton : public EM_SWFObject {
public:
    EM_SWFImageButton();

    // Layer and position in pixels.
    void Set(int layer, win::LONG x, win::LONG y);
    // A picture shown in the given states (SWFButton::kStateUp and friends); the JPEG file is read
    // now. FALSE when it cannot be read (the state then shows an empty bitmap).
    win::BOOL AddStateImage(win::BYTE stateFlags, const std::string& jpegPath, win::LONG width, win::LONG height);
    // One more rectangle of the hit area, in pixels from the button's position, beside the
    // pictures whose states include the hit test: a pointer inside any of them is over the button.
    void AddHitArea(win::LONG x, win::LONG y, win::LONG width, win::LONG height);
    // The button does not own the action.
    void AddAction(win::WORD condition, SWFAction* action);

    void Place(SWFFile& file, SWFMovie& movie) override;

private:
    struct StateImage {
        win::BYTE stateFlags = 0;
        SWFDefineBitsJPEG2 bitmap;
        SWFDefineShape2_Image shape;
        win::LONG width = 0, height = 0;
    };

    struct HitArea {
        SWFDefineShape2_Rect shape;
        win::LONG x = 0, y = 0;
    };

    SWFDefineButton2 m_button;
    std::vector<HitArea> m_hitAreas;
    std::vector<StateImage> m_states;
    win::LONG m_x = 0, m_y = 0;
};
