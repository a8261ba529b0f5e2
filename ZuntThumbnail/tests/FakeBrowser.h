#pragma once

// The browser's services as the control's tests give them: an element that draws a 4 x 3 green
// picture, and a cache that holds every address it is asked for.

#include <ZuntThumbnail/IBrowserCache.h>
#include <ZuntThumbnail/IElementSnapshotSource.h>

#include <string>
#include <vector>

namespace zunt::testing {

class FakeElements final : public IElementSnapshotSource {
public:
    bool Snapshot(win::IDispatch*, ElementPicture& picture) override
    {
        picture = {4, 3, std::vector<win::DWORD>(12, 0xFF00FF00)};
        return answer;
    }
    bool answer = true;
};

class FakeCache final : public IBrowserCache {
public:
    static constexpr char kLocalFile[] = "C:\\cache\\img.jpg";
    bool FindEntry(const std::string& url, std::string& local) override
    {
        asked = url;
        local = kLocalFile;
        return true;
    }
    std::string asked;
};

} // namespace zunt::testing
