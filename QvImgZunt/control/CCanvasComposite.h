#pragma once

// The output's composite as the member sees it: each picture, and the merged sheet, drawn by the
// canvas (image, paint, components, the stamp, the sheet's background and frame), on opaque white.

#include <QvImgZunt/output/IPictureComposite.h>

class CCanvas;
class CImagePoolUI;

class CCanvasComposite : public IPictureComposite {
public:
    CCanvasComposite(CCanvas& canvas, const CImagePoolUI& pool) : canvas_(canvas), pool_(pool) {}

    int PictureCount() const override;
    win::SIZE PictureSize(int index) const override;
    bool Compose(int index, ImageSurface& out) override;

private:
    CCanvas& canvas_;
    const CImagePoolUI& pool_;
};
