#pragma once

// One picture of the pool. The entry owns its thumbnail and its document, so it moves and is
// never copied: a copy would leave two owners of one document.

#include <QvImgZunt/document/CImageDocument.h>
#include <QvImgZunt/imaging/ImageSurface.h>

#include <memory>
#include <string>

struct ImageEntry {
    std::unique_ptr<ImageSurface> thumbnail; // 78 x 53 on white; none in Simple mode
    std::string path;
    std::string base_path; // the path without its extension
    std::unique_ptr<CImageDocument> document; // none in Direct mode
    int effect = 0;                           // transition effect index, 0 to 7
    int time = 1;                             // display-time index, 0 to 5
};
