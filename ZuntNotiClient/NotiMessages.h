#pragma once

// The notifier's registered window messages, registered during static initialisation before any
// window exists.

#include <platform/base/Types.h>
#include <platform/user/UserTypes.h>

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

// The notifier's own messages, never seen outside its process.

// Posted by CNotiSocket to the main window once the server closed the connection and the reader
// has stopped, so it comes behind every packet that reader posted. It only says "look": the
// close and its error wait in the socket (CNotiSocket::TakeClosed); 0, 0; 0.
inline constexpr win::UINT WMZ_NOTI_SOCKET_CLOSED = win::WM_APP + 1;
