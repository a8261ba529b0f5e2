#pragma once

// The internet session that every request of the engine is made in.

#include <platform/net/Internet.h>

// A fresh session (pre-configured access, no agent text) whose requests are bounded by
// deadline_ms alone: from the connect until the body is read, a request ends when the deadline
// passes and no sooner, however long the host keeps silent meanwhile. With deadline_ms 0 the
// client's silence time-outs bound it instead. A cancel event, once signalled, ends its requests.
// Null when no session could be opened; the caller closes it with InternetCloseHandle.
win::HINTERNET OpenRequestSession(win::DWORD deadline_ms, win::HANDLE cancel);
