#pragma once

// Builds the bytes a test expects, field by field as the file format lays them out: whole-byte
// fields little-endian, bit-packed records from bit strings padded to a byte.

#include <platform/base/Types.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace swftest {

// The low n bits of v, two's complement, most significant first.
inline std::string Bin(long long v, int n)
{
    std::string s;
    for (int bit = n - 1; bit >= 0; --bit)
        s += ((static_cast<unsigned long long>(v) >> bit) & 1) ? '1' : '0';
    return s;
}

class ExpectedBytes {
public:
    ExpectedBytes& UI8(unsigned v) { return Byte(v); }
    ExpectedBytes& UI16(unsigned v) { return Byte(v & 0xFF).Byte((v >> 8) & 0xFF); }
    ExpectedBytes& UI32(unsigned long v) { return UI16(v & 0xFFFF).UI16((v >> 16) & 0xFFFF); }
    ExpectedBytes& Raw(std::initializer_list<unsigned> bytes)
    {
        for (unsigned b : bytes)
            Byte(b);
        return *this;
    }
    ExpectedBytes& Raw(const std::vector<win::BYTE>& bytes)
    {
        m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end());
        return *this;
    }
    // One bit-packed record: the fields' bit strings in order, then zero bits to a whole byte.
    ExpectedBytes& Bits(std::initializer_list<std::string> fields)
    {
        std::string all;
        for (const std::string& f : fields)
            all += f;
        while (all.size() % 8)
            all += '0';
        for (size_t i = 0; i < all.size(); i += 8)
            Byte(static_cast<unsigned>(std::stoul(all.substr(i, 8), nullptr, 2)));
        return *this;
    }
    const std::vector<win::BYTE>& Get() const { return m_bytes; }
    size_t Size() const { return m_bytes.size(); }

private:
    ExpectedBytes& Byte(unsigned v)
    {
        m_bytes.push_back(static_cast<win::BYTE>(v));
        return *this;
    }
    std::vector<win::BYTE> m_bytes;
};

// The fields of the records that recur in the tags.
inline std::string RectBits(long xmax, long ymax, int n = 15)
{
    return Bin(n, 5) + Bin(0, n) + Bin(xmax, n) + Bin(0, n) + Bin(ymax, n);
}
// MATRIX without scale or rotation: HasScale 0, HasRotate 0, NTranslateBits 31, x, y.
inline std::string TranslateBits(long x, long y) { return "0" "0" + Bin(31, 5) + Bin(x, 31) + Bin(y, 31); }
// The outline of every shape of ours at 16 bits: move-to (w, 0) with fill style 1 = 1 and line
// style 0, then down, left, up and right again, then the end record.
inline std::string OutlineBits(long w, long h)
{
    return "001101" + Bin(16, 5) + Bin(w, 16) + Bin(0, 16) + "01" "00" // move-to, FillStyle1 1, LineStyle 0
           + "11111001" + Bin(h, 16)                                      // vertical line, +h
           + "11111000" + Bin(-w, 16)                                     // horizontal line, -w
           + "11111001" + Bin(-h, 16)                                     // vertical line, -h
           + "11111000" + Bin(w, 16)                                      // horizontal line, +w
           + "000000";                                                    // end of shape
}

} // namespace swftest
