#include <QvImgZunt/swf/SWFDefineBitsJPEG2.h>

#include <cstdio>
#include <memory>

using namespace win;

namespace {

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

BOOL ReadWholeFile(const std::string& path, std::vector<BYTE>& bytes)
{
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
    if (!file || std::fseek(file.get(), 0, SEEK_END) != 0)
        return FALSE;
    long size = std::ftell(file.get());
    if (size < 0 || std::fseek(file.get(), 0, SEEK_SET) != 0)
        return FALSE;
    bytes.resize(static_cast<size_t>(size));
    return std::fread(bytes.data(), 1, bytes.size(), file.get()) == bytes.size();
}

} // namespace

SWFDefineBitsJPEG2::SWFDefineBitsJPEG2() : SWFTag(kCode) {}

BOOL SWFDefineBitsJPEG2::LoadFile(const std::string& path)
{
    if (ReadWholeFile(path, m_jpeg))
        return TRUE;
    m_jpeg.clear();
    return FALSE;
}

void SWFDefineBitsJPEG2::Write()
{
    m_body.reserve(m_body.size() + sizeof m_id + m_jpeg.size());
    PutUI16(m_id);
    PutBytes(m_jpeg);
}
