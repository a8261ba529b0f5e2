#include <QvImgZunt/swf/SWFFile.h>
#include <QvImgZunt/swf/SWFLimits.h>
#include <QvImgZunt/swf/SWFRect.h>

#include <algorithm>
#include <cstdio>
#include <memory>

using namespace win;

namespace {

constexpr char kSignature[] = {'F', 'W', 'S'};
constexpr WORD kShowFrameHeader = 1 << swf::kTagCodeShift; // tag 1, length 0
constexpr WORD kEndHeader = 0;
constexpr int kFrameRateShift = 8; // 8.8 fixed point
constexpr size_t kLengthOffset = 4;

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

} // namespace

SWFFile::SWFFile() = default;

void SWFFile::SetHeader(WORD version, LONG widthTwips, LONG heightTwips, DWORD frameRate)
{
    m_version = version;
    m_width = widthTwips;
    m_height = heightTwips;
    m_frameRate = std::min(frameRate, swf::kMaxFrameRate);
    m_frameCount = 0;
}

void SWFFile::WriteTag(SWFTag& tag)
{
    tag.Write();
    tag.WriteHeaderTo(m_body);
    tag.WriteTo(m_body, false);
}

void SWFFile::ShowFrame()
{
    AppendUI16(m_body, kShowFrameHeader);
    ++m_frameCount;
}

void SWFFile::End() { AppendUI16(m_body, kEndHeader); }

std::vector<BYTE> SWFFile::GetFileBytes() const
{
    std::vector<BYTE> file(std::begin(kSignature), std::end(kSignature));
    file.push_back(swf::kFileVersion);
    AppendUI32(file, 0); // the length, known at the end
    SWFRect frame(0, m_width, 0, m_height);
    frame.WriteTo(file, true);
    AppendUI16(file, static_cast<WORD>(m_frameRate << kFrameRateShift));
    AppendUI16(file, static_cast<WORD>(std::min(m_frameCount, swf::kMaxFrameCount)));
    file.insert(file.end(), m_body.begin(), m_body.end());
    DWORD length = static_cast<DWORD>(file.size());
    for (size_t i = 0; i < sizeof length; ++i)
        file[kLengthOffset + i] = static_cast<BYTE>(length >> (8 * i));
    return file;
}

BOOL SWFFile::Save(const std::string& path) const
{
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "wb"));
    if (!file)
        return FALSE;
    std::vector<BYTE> bytes = GetFileBytes();
    bool written = std::fwrite(bytes.data(), 1, bytes.size(), file.get()) == bytes.size();
    return written && std::fclose(file.release()) == 0;
}
