#include <QvImgZunt/swf/SWFBase.h>
#include <QvImgZunt/swf/SWFBitWriter.h>

using namespace win;

SWFBase::SWFBase(WORD code) : m_code(code) {}

const BYTE* SWFBase::GetData(bool serialise)
{
    if (serialise)
        Write();
    return m_body.data();
}

DWORD SWFBase::GetLength(bool serialise)
{
    if (serialise)
        Write();
    return static_cast<DWORD>(m_body.size());
}

void SWFBase::WriteTo(std::vector<BYTE>& stream, bool serialise)
{
    if (serialise)
        Write();
    stream.insert(stream.end(), m_body.begin(), m_body.end());
}

void SWFBase::PutUI8(BYTE value) { m_body.push_back(value); }
void SWFBase::PutUI16(WORD value) { AppendUI16(m_body, value); }
void SWFBase::PutUI32(DWORD value) { AppendUI32(m_body, value); }

void SWFBase::PutBytes(const std::vector<BYTE>& bytes) { m_body.insert(m_body.end(), bytes.begin(), bytes.end()); }

void SWFBase::PutBits(const SWFBitWriter& bits) { bits.WriteTo(m_body); }

void SWFBase::PutRecord(SWFBase& record) { record.WriteTo(m_body, true); }

void AppendUI16(std::vector<BYTE>& stream, WORD value)
{
    stream.push_back(static_cast<BYTE>(value & 0xFF));
    stream.push_back(static_cast<BYTE>(value >> 8));
}

void AppendUI32(std::vector<BYTE>& stream, DWORD value)
{
    AppendUI16(stream, static_cast<WORD>(value & 0xFFFF));
    AppendUI16(stream, static_cast<WORD>(value >> 16));
}
