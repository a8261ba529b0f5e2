#pragma once

// The composite of the pool's documents as the editing view draws them: the displayed image, the
// paint overlay blended over it, then every component. The merged sheet places each document at
// its origin on white.

#include <QvImgZunt/output/IPictureComposite.h>

class CImagePoolUI;
class CImageDocument;

class CDocumentComposite : public IPictureComposite {
public:
    explicit CDocumentComposite(const CImagePoolUI& pool) : pool_(pool) {}

    int PictureCount() const override;
    win::SIZE PictureSize(int index) const override;
    bool Compose(int index, ImageSurface& out) override;

private:
    static void DrawDocument(CImageDocument& document, win::HDC dc, win::POINT at);
    bool ComposeMerged(ImageSurface& out);

    const CImagePoolUI& pool_;
};
