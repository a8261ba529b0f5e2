#pragma once

// The base of every record, tag and action of the movie writer, and of the file itself: a body of
// bytes that the record's Write appends its serialised form to. A record is serialised once; a
// second Write appends a second copy.

#include <platform/base/Types.h>

#include <vector>

class SWFBitWriter;

class SWFBase {
public:
    explicit SWFBase(win::WORD code = 0);
    virtual ~SWFBase() = default;

    virtual void Write() = 0;

    // The body, serialised first when asked.
    const win::BYTE* GetData(bool serialise);
    win::DWORD GetLength(bool serialise);
    void WriteTo(std::vector<win::BYTE>& stream, bool serialise);

    win::WORD GetCode() const { return m_code; }

protected:
    void PutUI8(win::BYTE value);
    void PutUI16(win::WORD value);
    void PutUI32(win::DWORD value);
    void PutBytes(const std::vector<win::BYTE>& bytes);
    void PutBits(const SWFBitWriter& bits);
    // Serialises a nested record and appends it.
    void PutRecord(SWFBase& record);

    std::vector<win::BYTE> m_body;
    win::WORD m_code;
};

// Little-endian helpers for streams other than a record's own body.
void AppendUI16(std::vector<win::BYTE>& stream, win::WORD value);
void AppendUI32(std::vector<win::BYTE>& stream, win::DWORD value);
