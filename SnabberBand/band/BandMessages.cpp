/*
 * Keeps one process-wide set of registered message numbers. RegisterBandMessages fills each field
 * from the shared channel names, so every process that registers the same name gets the same
 * number. Wmz gives read-only access, and every field reads 0 until registration has run.
 */
#include "BandMessages.h"

#include <shared/channels/ZuntChannels.h>

using namespace win;

namespace zunt {

namespace {
BandMessages g_messages;
}

const BandMessages& Wmz() { return g_messages; }

// RegisterWindowMessage returns 0 on failure, so a field that fails to register keeps reading 0.
void RegisterBandMessages()
{
    g_messages.openNewPost = RegisterWindowMessage(kWmzOpenNewPost);
    g_messages.openOption = RegisterWindowMessage(kWmzOpenOption);
    g_messages.isLogin = RegisterWindowMessage(kWmzIsLogin);
    g_messages.changeOption = RegisterWindowMessage(kWmzChangeOption);
    g_messages.showAlertMessage = RegisterWindowMessage(kWmzShowAlertMessage);
    g_messages.getZuntId = RegisterWindowMessage(kWmzGetZuntId);
    g_messages.logout = RegisterWindowMessage(kWmzLogout);
    g_messages.removeSchText = RegisterWindowMessage(kWmzRemoveSchText);
    g_messages.closeMsgBox = RegisterWindowMessage(kWmzCloseMsgBox);
    g_messages.capture = RegisterWindowMessage(kWmzCapture);
    g_messages.loginSuccess = RegisterWindowMessage(kWmzLoginSuccess);
    g_messages.miniSnabberShow = RegisterWindowMessage(kWmzMiniSnabberShow);
}

} // namespace zunt
