#pragma once

// DefineBitsJPEG2 (21): a bitmap character holding a whole JPEG file, tables and all, unchanged.

#include <QvImgZunt/swf/SWFTag.h>

#include <string>

class SWFDefineBitsJPEG2 : public SWFTag {
public:
    static constexpr win::WORD kCode = 21;

    SWFDefineBitsJPEG2();

    void SetId(win::WORD characterId) { m_id = characterId; }
    win::WORD GetId() const { return m_id; }

    // Reads the whole file. FALSE when it cannot be read; the bitmap then stays empty, which the
    // movie still writes (the callers pass files they have just written).
    win::BOOL LoadFile(const std::string& path);
    void SetBytes(std::vector<win::BYTE> jpeg) { m_jpeg = std::move(jpeg); }
    const std::vector<win::BYTE>& GetBytes() const { return m_jpeg; }

    void Write() override;

private:
    win::WORD m_id = 0;
    std::vector<win::BYTE> m_jpeg;
};
