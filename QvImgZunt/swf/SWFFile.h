#pragma once

// An uncompressed SWF file: the header and the tags appended so far. Nothing reaches the disk
// before Save.

#include <QvImgZunt/swf/SWFTag.h>

#include <string>

class SWFFile : public SWFBase {
public:
    SWFFile();

    // Stores the stage size (twips) and the rate (whole frames per second, at most 255) and
    // restarts the frame count. The version value is kept but every file says version 6.
    void SetHeader(win::WORD version, win::LONG widthTwips, win::LONG heightTwips, win::DWORD frameRate);

    // Serialises the tag and appends its header and body.
    void WriteTag(SWFTag& tag);
    void ShowFrame();
    void End();

    // The whole file: header, then the tags in the order appended.
    std::vector<win::BYTE> GetFileBytes() const;
    // Writes the file; FALSE when it cannot be created or written.
    win::BOOL Save(const std::string& path) const;

    // The tag bytes live in the body; there is nothing more to serialise.
    void Write() override {}

    win::DWORD GetFrameCount() const { return m_frameCount; }
    win::LONG GetWidth() const { return m_width; }
    win::LONG GetHeight() const { return m_height; }
    win::WORD GetVersion() const { return m_version; }

private:
    win::WORD m_version = 0;
    win::LONG m_width = 0;
    win::LONG m_height = 0;
    win::DWORD m_frameRate = 0;
    win::DWORD m_frameCount = 0;
};
