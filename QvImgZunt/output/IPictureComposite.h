#pragma once

// What the output files are made of: the composite of each picture as the member edited it (its
// frame, effects, paint and components), and the merged sheet of all of them. The output code
// knows nothing of how a composite is drawn.

#include <QvImgZunt/imaging/ImageSurface.h>

#include <platform/base/Types.h>

class IPictureComposite {
public:
    // The merged sheet's index.
    static constexpr int kMerged = -1;

    virtual ~IPictureComposite() = default;
    virtual int PictureCount() const = 0;
    // The current size of picture i's image; {0, 0} when there is none.
    virtual win::SIZE PictureSize(int index) const = 0;
    // Draws picture i, or with kMerged the merged sheet, into `out` at its own size. False when
    // there is nothing to draw or the surface cannot be made.
    virtual bool Compose(int index, ImageSurface& out) = 0;
};
