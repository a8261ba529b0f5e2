#pragma once

// Little-endian reads from a byte span. Every read is checked; a read past the end sets the
// failed flag and gives 0, so a parser checks ok() once after a group of reads.

#include <platform/base/Types.h>

#include <cstddef>
#include <span>

namespace win::Gdiplus::codec {

class ByteReader {
public:
    explicit ByteReader(std::span<const BYTE> data) : data_(data) {}

    bool ok() const { return ok_; }
    std::size_t position() const { return pos_; }
    std::size_t remaining() const { return ok_ ? data_.size() - pos_ : 0; }

    BYTE U8()
    {
        if (!Need(1))
            return 0;
        return data_[pos_++];
    }
    WORD U16() { return static_cast<WORD>(U8() | (U8() << 8)); }
    DWORD U32() { return U16() | (static_cast<DWORD>(U16()) << 16); }
    LONG S32() { return static_cast<LONG>(U32()); }
    void Skip(std::size_t n)
    {
        if (Need(n))
            pos_ += n;
    }
    void Seek(std::size_t pos)
    {
        if (pos > data_.size())
            ok_ = false;
        else
            pos_ = pos;
    }
    // n bytes in place, or an empty span after a failure.
    std::span<const BYTE> Bytes(std::size_t n)
    {
        if (!Need(n))
            return {};
        auto s = data_.subspan(pos_, n);
        pos_ += n;
        return s;
    }

private:
    bool Need(std::size_t n)
    {
        if (!ok_ || data_.size() - pos_ < n) {
            ok_ = false;
            return false;
        }
        return true;
    }

    std::span<const BYTE> data_;
    std::size_t pos_ = 0;
    bool ok_ = true;
};

} // namespace win::Gdiplus::codec
