#pragma once

// A BMP file image decoded into the caller's buffer: uncompressed rows of 1 to 32 bits, and the
// two run-length forms. Only the 40-byte (or longer) information header with a positive height
// is taken; every offset and size in the headers is checked against the bytes at hand.

#include <QvImgZunt/codec/ImageDecoders.h>
#include <QvImgZunt/codec/ImgLimits.h>

#include <vector>

class BmpDecoder {
public:
    BmpDecoder(const win::BYTE* data, std::size_t length, win::DWORD flags, ImgConvertProc convert);

    // Reads and checks the headers; FALSE for a file this decoder does not take.
    win::BOOL ReadHeaders();
    // Decodes into a buffer of GetWidth() x GetHeight() pixels with the given stride.
    void DecodeInto(win::BYTE* pixels, int stride);

    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }

private:
    void ReadPalette(std::size_t start, std::size_t end, win::DWORD used);
    void DecodeRows(win::BYTE* pixels, int stride);
    void DecodeRunLength(win::BYTE* pixels, int stride);
    void DecodeRunRow(std::vector<win::BYTE>& row);
    void PutRun(std::vector<win::BYTE>& row, int count, win::BYTE value);
    void PutAbsolute(std::vector<win::BYTE>& row, int count);

    const win::BYTE* m_data;
    std::size_t m_length;
    win::DWORD m_flags;
    ImgConvertProc m_convert;

    int m_width = 0;
    int m_height = 0;
    int m_bits = 0;
    win::DWORD m_compression = 0;
    std::size_t m_pixelOffset = 0;
    win::BYTE m_palette[imgcodec::kPaletteEntries * imgcodec::kBmpPaletteEntryBytes] = {};

    // Run-length decoding state: read position, and where the input stands in the picture.
    std::size_t m_pos = 0;
    int m_inputRow = 0;
    int m_x = 0;
};
