#include <QvImgZunt/swf/EM_SWFImageButton.h>
#include <QvImgZunt/swf/SWFFile.h>
#include <QvImgZunt/swf/SWFLimits.h>
#include <QvImgZunt/swf/SWFMovie.h>

using namespace win;

EM_SWFImageButton::EM_SWFImageButton() = default;

void EM_SWFImageButton::Set(int layer, LONG x, LONG y)
{
    SetLayer(layer);
    m_x = x;
    m_y = y;
}

BOOL EM_SWFImageButton::AddStateImage(BYTE stateFlags, const std::string& jpegPath, LONG width, LONG height)
{
    StateImage& state = m_states.emplace_back();
    state.stateFlags = stateFlags;
    state.width = width;
    state.height = height;
    return state.bitmap.LoadFile(jpegPath);
}

void EM_SWFImageButton::AddHitArea(LONG x, LONG y, LONG width, LONG height)
{
    constexpr DWORD kHitFill = 0xFFFFFFFF; // never drawn: only the hit state shows it
    HitArea& area = m_hitAreas.emplace_back();
    area.shape.Set(swf::PixelsToTwips(width), swf::PixelsToTwips(height), true, kHitFill, false, 0);
    area.x = x;
    area.y = y;
}

void EM_SWFImageButton::AddAction(WORD condition, SWFAction* action) { m_button.AddCondAction(condition, action); }

void EM_SWFImageButton::Place(SWFFile& file, SWFMovie& movie)
{
    WORD buttonId = movie.NextCharacterId();
    m_button.SetId(buttonId);
    WORD depth = movie.NextDepth(GetLayer());
    for (StateImage& state : m_states) {
        WORD bitmapId = movie.NextCharacterId();
        state.bitmap.SetId(bitmapId);
        file.WriteTag(state.bitmap);
        WORD shapeId = movie.NextCharacterId();
        state.shape.Set(shapeId, bitmapId, swf::PixelsToTwips(state.width), swf::PixelsToTwips(state.height));
        file.WriteTag(state.shape);
        m_button.AddRecord(shapeId, depth, state.stateFlags);
    }
    // Records of one state on one depth replace each other; each hit area gets a depth of its own
    // above the pictures, inside the button.
    WORD areaDepth = depth;
    for (HitArea& area : m_hitAreas) {
        WORD shapeId = movie.NextCharacterId();
        area.shape.SetId(shapeId);
        file.WriteTag(area.shape);
        m_button.AddRecord(shapeId, ++areaDepth, SWFButton::kStateHitTest, swf::PixelsToTwips(area.x),
                           swf::PixelsToTwips(area.y));
    }
    file.WriteTag(m_button);
    PlaceCharacter(file, buttonId, depth, m_x, m_y);
}
