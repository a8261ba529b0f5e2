#include <QvImgZunt/swf/SWFLimits.h>
#include <QvImgZunt/swf/SWFTag.h>

using namespace win;

SWFTag::SWFTag(WORD code) : SWFBase(code) {}

SWFTagHeader SWFTag::GetHeader() const
{
    DWORD length = static_cast<DWORD>(m_body.size());
    WORD shifted = static_cast<WORD>(m_code << swf::kTagCodeShift);
    if (length <= swf::kMaxShortTagLength)
        return {static_cast<WORD>(shifted | length), false, length};
    return {static_cast<WORD>(shifted | swf::kLongTagLengthMark), true, length};
}

void SWFTag::WriteHeaderTo(std::vector<BYTE>& stream) const
{
    SWFTagHeader header = GetHeader();
    AppendUI16(stream, header.word);
    if (header.hasLongLength)
        AppendUI32(stream, header.length);
}
