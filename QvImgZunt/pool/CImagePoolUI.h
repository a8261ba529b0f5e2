#pragma once

// What the canvas asks of the pool.

class CImageDocument;

class CImagePoolUI {
public:
    virtual ~CImagePoolUI() = default;
    virtual int GetCount() const = 0;
    virtual CImageDocument* GetDocument(int index) const = 0;
    virtual bool IsBatchOpen() const = 0;
    virtual int GetBatchIndex() const = 0;
    // Kind 0 to the end, 1 one later, 2 one earlier, 3 to the front; false when nothing moved.
    virtual bool MovePicture(const CImageDocument* document, int kind) = 0;
    virtual void DeleteCurrentPicture() = 0;
    virtual void SetCurrent(int index) = 0;
};
