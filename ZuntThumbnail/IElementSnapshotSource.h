#pragma once

// What the snapshot of a page element needs from the browser: the element's picture at its
// bounding rectangle's size, drawn by the element's view object. The web component answers it
// for the element objects that script hands the control.

#include <platform/com/Dispatch.h>

#include <vector>

namespace zunt {

struct ElementPicture {
    int width = 0;
    int height = 0;
    // Rows from the top, pixels 0xAARRGGBB.
    std::vector<win::DWORD> pixels;
};

class IElementSnapshotSource {
public:
    virtual ~IElementSnapshotSource() = default;
    // False when the object is no element of the page or has nothing to draw.
    virtual bool Snapshot(win::IDispatch* element, ElementPicture& picture) = 0;
};

} // namespace zunt
