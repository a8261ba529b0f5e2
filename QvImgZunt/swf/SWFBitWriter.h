#pragma once

// Packs the bit fields of SWF's bit-packed records, most significant bit first, each record
// padded with zero bits to a whole byte.

#include <platform/base/Types.h>

#include <vector>

class SWFBitWriter {
public:
    SWFBitWriter();

    // Empties the writer and starts one zero byte.
    void Reset();
    // Writes the low n bits of value (n from 0 to 32); a signed field passes its two's-complement
    // value. A new byte is started only when a bit does not fit the current one, so a record of
    // whole bytes ends without an empty byte.
    void WriteBits(win::DWORD value, int n);
    // Closes the last byte; its unused low bits stay zero.
    void Flush();
    void WriteTo(std::vector<win::BYTE>& stream) const;

    // The fewest bits a signed field needs to hold value.
    static int SignedBits(win::LONG value);

private:
    static constexpr int kBitsPerByte = 8;

    std::vector<win::BYTE> m_bytes;
    int m_used; // bits used in the last byte
};
