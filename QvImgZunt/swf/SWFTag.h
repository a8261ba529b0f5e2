#pragma once

// A tag: a record whose body is preceded in the file by a header of its code and length.

#include <QvImgZunt/swf/SWFBase.h>

struct SWFTagHeader {
    win::WORD word;      // code << 6 | short length (0x3F when a long length follows)
    bool hasLongLength;  // a 32-bit length follows the word
    win::DWORD length;   // the body length
};

class SWFTag : public SWFBase {
public:
    explicit SWFTag(win::WORD code);

    // The header for the body as serialised so far.
    SWFTagHeader GetHeader() const;
    void WriteHeaderTo(std::vector<win::BYTE>& stream) const;
};
