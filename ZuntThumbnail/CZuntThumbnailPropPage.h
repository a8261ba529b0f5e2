#pragma once

// The control's property page: dialog 200 (250 x 62 dialog units, one static text) with the
// caption string 200. Its data exchange has nothing of its own to move.

#include <platform/framework/OlePropertyPage.h>

namespace zunt {

inline constexpr win::SIZE kPropPageDialogUnits = {250, 62};
inline constexpr char16_t kPropPageCaption[] = u"일반";
inline constexpr char kPropPageText[] = "ZuntThumbnail Control";

class CZuntThumbnailPropPage final : public fw::OlePropertyPage {
public:
    CZuntThumbnailPropPage();

    // Creates a page for the class factory, answering iid.
    static win::HRESULT Create(win::REFIID iid, void** object);
    // Pages alive in the process, for DllCanUnloadNow.
    static long LiveCount() { return live_; }

private:
    static inline std::atomic<long> live_{0};
};

} // namespace zunt
