#pragma once

// The notifier's registered window messages, registered during static initialisation before any
// window exists.

#include <platform/base/Types.h>

extern win::UINT WMZ_CAPTURE;
extern win::UINT WMZ_ISLOGIN;
extern win::UINT WMZ_CLOSEMSGBOX;
extern win::UINT WMZ_OPENNEWPOST;
extern win::UINT WMZ_OPENOPTION;
extern win::UINT WMZ_LOGOUT;
extern win::UINT WMZ_GETZUNTID;
extern win::UINT WMZ_SHOWALERTMESSAGE;
extern win::UINT WMZ_MINISNABBERSHOW;
extern win::UINT WMZ_CHANGEOPTION;
extern win::UINT WMZ_REMOVESCHTEXT;
extern win::UINT WMZ_LOGINSUCCESS;
extern win::UINT WMZ_OPENMYZUNT;
extern win::UINT WMZ_MINISNABBER;
extern win::UINT WMZ_LOGIN;
extern win::UINT WMZ_RELOGIN;
extern win::UINT WMZ_UPDATE;
extern win::UINT WMZ_PACKET_RECEIVED;
