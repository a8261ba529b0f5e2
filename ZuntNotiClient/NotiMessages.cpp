/*
 * Registers every channel message name once, during static initialisation. RegisterWindowMessage
 * gives the same number to each process that registers the same string, so the notifier and the
 * processes that post to it agree on these values.
 */
#include "NotiMessages.h"

#include <shared/channels/ZuntChannels.h>

using namespace win;

UINT WMZ_CAPTURE = RegisterWindowMessage(zunt::kWmzCapture);
UINT WMZ_ISLOGIN = RegisterWindowMessage(zunt::kWmzIsLogin);
UINT WMZ_CLOSEMSGBOX = RegisterWindowMessage(zunt::kWmzCloseMsgBox);
UINT WMZ_OPENNEWPOST = RegisterWindowMessage(zunt::kWmzOpenNewPost);
UINT WMZ_OPENOPTION = RegisterWindowMessage(zunt::kWmzOpenOption);
UINT WMZ_LOGOUT = RegisterWindowMessage(zunt::kWmzLogout);
UINT WMZ_GETZUNTID = RegisterWindowMessage(zunt::kWmzGetZuntId);
UINT WMZ_SHOWALERTMESSAGE = RegisterWindowMessage(zunt::kWmzShowAlertMessage);
UINT WMZ_MINISNABBERSHOW = RegisterWindowMessage(zunt::kWmzMiniSnabberShow);
UINT WMZ_CHANGEOPTION = RegisterWindowMessage(zunt::kWmzChangeOption);
UINT WMZ_REMOVESCHTEXT = RegisterWindowMessage(zunt::kWmzRemoveSchText);
UINT WMZ_LOGINSUCCESS = RegisterWindowMessage(zunt::kWmzLoginSuccess);
UINT WMZ_OPENMYZUNT = RegisterWindowMessage(zunt::kWmzOpenMyZunt);
UINT WMZ_MINISNABBER = RegisterWindowMessage(zunt::kWmzMiniSnabber);
UINT WMZ_LOGIN = RegisterWindowMessage(zunt::kWmzLogin);
UINT WMZ_RELOGIN = RegisterWindowMessage(zunt::kWmzRelogin);
UINT WMZ_UPDATE = RegisterWindowMessage(zunt::kWmzUpdate);
// Because any process can register this name and post it, its receivers take no packet from the
// message's parameters.
UINT WMZ_PACKET_RECEIVED = RegisterWindowMessage(zunt::kWmzPacketReceived);
