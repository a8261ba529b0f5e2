#pragma once

// The completion codes of an upload (the nErrorCode of OnUploadCompleted and the worker's exit
// code), one per step of the request, and the messages that carry progress and completion.

#include <platform/base/Types.h>

namespace zunt {

enum UploadCode : win::DWORD {
    kUploadSucceeded = 0,
    kUploadNoScheme = 1,
    kUploadNoHost = 2,
    kUploadSessionFailed = 3,
    kUploadConnectFailed = 4,
    kUploadOpenRequestFailed = 5,
    kUploadAddHeadersFailed = 6,
    kUploadSendRequestFailed = 7,
    // Also a body that could not be written in full: a stop, or a file that changed size.
    kUploadWriteFailed = 8,
    kUploadFileOpenFailed = 9,
    kUploadNoResponse = 10,
    kUploadHeadersFailed = 11,
    kUploadFirstQueryFailed = 12,
    kUploadReadFailed = 13,
    kUploadLaterQueryFailed = 14,
    kUploadCloseRequestFailed = 15,
    kUploadCloseConnectionFailed = 16,
    kUploadCloseSessionFailed = 17,
};

// Thread message to the worker: stop before the next file (wParam 0, lParam 0).
inline constexpr win::UINT WM_UPLOAD_STOP = 0x8001;
// Posted to the control's window once per upload: wParam the completion code.
inline constexpr win::UINT WM_UPLOAD_DONE = 0x8002;
// Posted to the control's window after each chunk; the handler reads the progress record.
inline constexpr win::UINT WM_UPLOAD_PROGRESS = 0x8003;

} // namespace zunt
