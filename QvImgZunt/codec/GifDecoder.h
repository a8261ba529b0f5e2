#pragma once

// One frame of a GIF87a or GIF89a file, composited over the frames before it as their graphic
// control extensions ask, in the logical screen's 32-bit buffer; and the alpha extension of the
// built-in pictures (application extensions "VRN2TR00" and "VRN2ALPA").

#include <QvImgZunt/codec/ImageDecoders.h>
#include <QvImgZunt/codec/ImgLimits.h>
#include <QvImgZunt/codec/LzwDecoder.h>

#include <vector>

class GifDecoder {
public:
    GifDecoder(const win::BYTE* data, std::size_t length, win::DWORD flags, ImgConvertProc convert);

    // Reads the logical screen and the global colour table; FALSE for a header we do not take.
    win::BOOL ReadHeader();
    // Composites frames 0 to `frame` into the buffer; FALSE when the frame is missing or cannot
    // be decoded. `delay` gets the frame's delay.
    win::BOOL DecodeInto(int frame, win::BYTE* pixels, int stride, int* delay);
    // Applies the alpha extension that follows the decoded frame, when there is one.
    void ApplyAlpha(int frame, win::BYTE* pixels, int stride, ImgAlphaProc alpha);

    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }

private:
    struct Frame {
        int left = 0;
        int top = 0;
        int width = 0;
        int height = 0;
        bool interlaced = false;
        bool hasControl = false;
        int disposal = 0;
        bool transparent = false;
        int transparentIndex = 0;
        int delay = 0;
        const win::BYTE* table = nullptr;
        std::size_t dataPos = 0;
    };

    win::BOOL FindBlock(Frame& frame);
    void ReadControl(std::size_t pos, Frame& frame);
    win::BOOL ReadDescriptor(Frame& frame);
    std::size_t SkipBlocks(std::size_t pos) const;
    win::BOOL ReadTable(std::size_t& pos, int sizeBits, win::BYTE* table);
    void ClearFrame(const Frame& frame, win::BYTE* pixels, int stride);
    win::BOOL DecodeFrame(const Frame& frame, win::BYTE* pixels, int stride);
    bool ClipFrame(const Frame& frame, int& visibleWidth, int& visibleHeight) const;
    bool FindApplicationExtension(std::size_t& pos) const;
    bool ReadAlphaExtension(std::size_t pos, int frame, std::vector<win::BYTE>& payload, std::size_t& offset,
                            std::size_t& length) const;

    const win::BYTE* m_data;
    std::size_t m_length;
    win::DWORD m_flags;
    ImgConvertProc m_convert;

    int m_width = 0;
    int m_height = 0;
    bool m_hasGlobal = false;
    std::size_t m_pos = 0;
    win::BYTE m_global[imgcodec::kPaletteEntries * imgcodec::kGifPaletteEntryBytes] = {};
    win::BYTE m_local[imgcodec::kPaletteEntries * imgcodec::kGifPaletteEntryBytes] = {};
    LzwDecoder m_lzw;
    std::vector<win::BYTE> m_row;
};

// The destination row of stored row i of an interlaced image `height` rows high.
int GifInterlacedRow(int i, int height);
