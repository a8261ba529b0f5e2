/*
 * Keeps the last common-dialog error per thread: SetCommonDialogError stores it,
 * CommDlgExtendedError returns it, 0 until set.
 */
#include "ControlsInternal.h"

#include <platform/user/CommonDialogs.h>

namespace win {

namespace {

thread_local DWORD t_common_dialog_error = 0;

} // namespace

namespace user {

void SetCommonDialogError(DWORD error) { t_common_dialog_error = error; }

} // namespace user

DWORD CommDlgExtendedError() { return t_common_dialog_error; }

} // namespace win
