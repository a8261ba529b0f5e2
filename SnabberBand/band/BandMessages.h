#pragma once

// The registered window messages the band uses, registered once when the library loads (before
// any of its objects exists) and read everywhere in the library after that.

#include <platform/base/Types.h>

namespace zunt {

struct BandMessages {
    win::UINT openNewPost = 0;
    win::UINT openOption = 0;
    win::UINT isLogin = 0;
    win::UINT changeOption = 0;
    win::UINT showAlertMessage = 0;
    win::UINT getZuntId = 0;
    win::UINT logout = 0;
    win::UINT removeSchText = 0;
    win::UINT closeMsgBox = 0;
    win::UINT capture = 0;
    win::UINT loginSuccess = 0;
    win::UINT miniSnabberShow = 0;
};

const BandMessages& Wmz();
void RegisterBandMessages();

} // namespace zunt
