#pragma once

// Where the upload worker posts its progress and completion messages: the control's window
// (PostMessage to it, so that the handlers run on the page's thread), or a test's queue.

#include <platform/base/Types.h>

namespace zunt {

class IUploadPoster {
public:
    virtual ~IUploadPoster() = default;
    // Called on the worker thread; must not block on the receiving thread. FALSE when the
    // message could not be queued.
    virtual win::BOOL Post(win::UINT message, win::WPARAM wparam) = 0;
};

} // namespace zunt
