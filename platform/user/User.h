#pragma once

// The window layer: window classes, windows and their messages, within a thread, between threads
// and between the processes of one desktop session.
//
// The desktop session is a folder (ZUNT_DESKTOP, default $XDG_RUNTIME_DIR/zunt-desktop or
// /tmp/zunt-desktop-<uid>, mode 0700 and owned by the user; any other folder is refused) with
// the window table and the atom table in SQLite and one Unix socket per thread that has a message
// queue. A thread gets its queue the first time it calls a function of this layer that needs one.
//
// The non-client frame follows the window's style (Frame.h); a borderless popup's client area is
// its whole rectangle. Hit testing, moving and sizing go through WM_NCHITTEST and the HT codes.
//
// Messages that carry pointers cross threads and processes only where the layer knows their
// payload: WM_COPYDATA (the data is copied for the receiver), WM_SETTEXT (the text). Any other
// message crosses with its parameters as numbers.

#include <platform/gdi/Gdi.h>
#include <platform/user/UserTypes.h>

#include <string>
#include <vector>

namespace win {

// Painting. A top-level window paints into a 32-bit surface of its own that the session shares
// (the desktop tool composes the screen from them); a child paints into its top-level window's
// surface, clipped to its ancestors and to every window region on the way. Windows paint parent
// first, then children from the bottom of the z-order up, so a WS_EX_TRANSPARENT window finds
// the windows below it painted; an invalidated area is repainted in every window drawn over it.
inline constexpr UINT RDW_INVALIDATE = 0x0001;
inline constexpr UINT RDW_ERASE = 0x0004;
inline constexpr UINT RDW_VALIDATE = 0x0008;
inline constexpr UINT RDW_ALLCHILDREN = 0x0080;
inline constexpr UINT RDW_UPDATENOW = 0x0100;
inline constexpr UINT RDW_ERASENOW = 0x0200;
inline constexpr UINT RDW_FRAME = 0x0400;
HDC BeginPaint(HWND hwnd, PAINTSTRUCT* paint);
BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* paint);
BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase);
BOOL InvalidateRgn(HWND hwnd, HRGN region, BOOL erase);
BOOL ValidateRect(HWND hwnd, const RECT* rect);
BOOL GetUpdateRect(HWND hwnd, RECT* rect, BOOL erase);
BOOL UpdateWindow(HWND hwnd);
BOOL RedrawWindow(HWND hwnd, const RECT* rect, HRGN region, UINT flags);
// A DC over the window's part of its surface, unclipped by the update region; NULL: the screen
// is not a surface here and gives no DC.
HDC GetDC(HWND hwnd);
HDC GetWindowDC(HWND hwnd);
int ReleaseDC(HWND hwnd, HDC hdc);

// Classes.
ATOM RegisterClass(const WNDCLASS* wc);
ATOM RegisterClassEx(const WNDCLASSEX* wc);
BOOL UnregisterClass(LPCSTR class_name, HINSTANCE instance);
BOOL GetClassInfoEx(HINSTANCE instance, LPCSTR class_name, WNDCLASSEX* wc);
int GetClassName(HWND hwnd, LPSTR buffer, int size);
HCURSOR LoadCursor(HINSTANCE instance, UINT_PTR id);
HCURSOR SetCursor(HCURSOR cursor);
// The cursor this thread set last (the class cursors are set through WM_SETCURSOR).
HCURSOR GetCursor();
HICON LoadIcon(HINSTANCE instance, UINT_PTR id);

// Windows.
HWND CreateWindowEx(DWORD ex_style, LPCSTR class_name, LPCSTR title, DWORD style, int x, int y, int width, int height,
                    HWND parent, HMENU menu, HINSTANCE instance, LPVOID param);
HWND CreateWindow(LPCSTR class_name, LPCSTR title, DWORD style, int x, int y, int width, int height, HWND parent,
                  HMENU menu, HINSTANCE instance, LPVOID param);
BOOL DestroyWindow(HWND hwnd);
BOOL IsWindow(HWND hwnd);
BOOL IsChild(HWND parent, HWND hwnd);
BOOL IsWindowVisible(HWND hwnd);
BOOL IsWindowEnabled(HWND hwnd);
BOOL IsIconic(HWND hwnd);
BOOL EnableWindow(HWND hwnd, BOOL enable);
BOOL ShowWindow(HWND hwnd, int command);
BOOL SetWindowPos(HWND hwnd, HWND insert_after, int x, int y, int cx, int cy, UINT flags);
BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint);
BOOL BringWindowToTop(HWND hwnd);
BOOL GetWindowRect(HWND hwnd, RECT* rect);
BOOL GetClientRect(HWND hwnd, RECT* rect);
BOOL ScreenToClient(HWND hwnd, POINT* point);
BOOL ClientToScreen(HWND hwnd, POINT* point);
int MapWindowPoints(HWND from, HWND to, POINT* points, UINT count);
HWND GetParent(HWND hwnd);
HWND SetParent(HWND hwnd, HWND parent);
HWND GetAncestor(HWND hwnd, UINT flags);
HWND GetWindow(HWND hwnd, UINT command);
HWND GetTopWindow(HWND hwnd);
HWND GetDesktopWindow();
HWND GetDlgItem(HWND parent, int id);
int GetDlgCtrlID(HWND hwnd);
DWORD GetWindowThreadProcessId(HWND hwnd, DWORD* process_id);
BOOL SetWindowText(HWND hwnd, LPCSTR text);
int GetWindowText(HWND hwnd, LPSTR buffer, int size);
int GetWindowTextLength(HWND hwnd);
LONG_PTR GetWindowLongPtr(HWND hwnd, int index);
LONG_PTR SetWindowLongPtr(HWND hwnd, int index, LONG_PTR value);
LONG GetWindowLong(HWND hwnd, int index);
LONG SetWindowLong(HWND hwnd, int index, LONG value);
BOOL SetProp(HWND hwnd, LPCSTR name, HANDLE data);
HANDLE GetProp(HWND hwnd, LPCSTR name);
HANDLE RemoveProp(HWND hwnd, LPCSTR name);

// Finding windows. Windows of every process of the session take part, in z-order (topmost
// first); windows of processes that died are dropped from the session on the way. Class names
// compare without regard to case, titles exactly.
HWND FindWindow(LPCSTR class_name, LPCSTR title);
HWND FindWindowEx(HWND parent, HWND child_after, LPCSTR class_name, LPCSTR title);
BOOL EnumWindows(WNDENUMPROC proc, LPARAM param);
BOOL EnumChildWindows(HWND parent, WNDENUMPROC proc, LPARAM param);
BOOL EnumThreadWindows(DWORD thread_id, WNDENUMPROC proc, LPARAM param);
HWND WindowFromPoint(POINT point);
HWND ChildWindowFromPoint(HWND parent, POINT point);

// Regions: the window owns the region from here on; NULL removes it. Coordinates are relative to
// the window's top-left corner.
int SetWindowRgn(HWND hwnd, HRGN region, BOOL redraw);
int GetWindowRgn(HWND hwnd, HRGN region);

// Messages.
LRESULT DefWindowProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
LRESULT CallWindowProc(WNDPROC proc, HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
// Ends after timeout_ms without an answer (0, ERROR_TIMEOUT); with SMTO_ABORTIFHUNG at once when
// the receiver has not looked at its queue for kHungMilliseconds.
LRESULT SendMessageTimeout(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam, UINT flags, UINT timeout_ms,
                           DWORD_PTR* result);
BOOL SendNotifyMessage(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
// A thread's queue holds at most this many posted messages, as on Windows: a post to a full queue
// fails with ERROR_NOT_ENOUGH_QUOTA, so that no poster (another process among them) grows a
// queue without end. A post from another process does not wait for the receiver, so one that
// finds the queue full is dropped there; the poster is not told.
inline constexpr DWORD kPostedMessageLimit = 10000;
BOOL PostMessage(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
BOOL PostThreadMessage(DWORD thread_id, UINT message, WPARAM wparam, LPARAM lparam);
void PostQuitMessage(int exit_code);
BOOL GetMessage(MSG* msg, HWND hwnd, UINT filter_min, UINT filter_max);
BOOL PeekMessage(MSG* msg, HWND hwnd, UINT filter_min, UINT filter_max, UINT remove);
// Returns once a message may be there for PeekMessage, or once it has handled a sent message,
// whose handler may have ended what the caller's loop waits for. A modal loop therefore looks at
// its own end after every PeekMessage that found nothing, and after every WaitMessage.
BOOL WaitMessage();
BOOL TranslateMessage(const MSG* msg);
LRESULT DispatchMessage(const MSG* msg);
BOOL InSendMessage();
BOOL ReplyMessage(LRESULT result);
DWORD GetMessageTime();
DWORD GetMessagePos();
DWORD GetQueueStatus(UINT flags);
UINT RegisterWindowMessage(LPCSTR name);
// The process and thread that sent or posted the message the calling thread is handling now (the
// innermost one while a handler runs another); a message a thread sends to its own window, or
// makes and dispatches itself, and code run outside any message, are the calling thread's. Not a
// Windows function: registered and application messages cross processes as plain numbers, so a
// window that takes one of their parameters as a pointer or an object of its own asks this first
// whether the message came from its own process. The process is the one the session's socket
// saw connect, not a number the sender wrote.
void GetMessageOrigin(DWORD* process_id, DWORD* thread_id);
// Whether that process is this one.
BOOL InMessageFromOwnProcess();

// Waits on kernel objects that also end when input of the wake mask arrives
// (WAIT_OBJECT_0 + count). Sent messages are handled inside the wait whatever the mask; with
// QS_SENDMESSAGE in it (QS_ALLINPUT has it), the wait ends after it handled one.
DWORD MsgWaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL wait_all, DWORD timeout_ms, DWORD wake_mask);
// A wait on one object that keeps handling the messages sent to the thread's windows, and only
// those, so that a thread caught in a send to this one can finish it (a join on a UI thread).
DWORD WaitForSingleObjectDispatchingSends(HANDLE handle, DWORD timeout_ms);

// Timers. A period of 0 is taken as USER_TIMER_MINIMUM.
inline constexpr UINT USER_TIMER_MINIMUM = 10;
UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT period_ms, TIMERPROC proc);
BOOL KillTimer(HWND hwnd, UINT_PTR id);

// Activation, focus, capture and the mouse.
HWND GetForegroundWindow();
BOOL SetForegroundWindow(HWND hwnd);
HWND GetActiveWindow();
HWND SetActiveWindow(HWND hwnd);
HWND GetFocus();
HWND SetFocus(HWND hwnd);
HWND GetCapture();
HWND SetCapture(HWND hwnd);
BOOL ReleaseCapture();
BOOL TrackMouseEvent(TRACKMOUSEEVENT* track);
BOOL GetCursorPos(POINT* point);
BOOL SetCursorPos(int x, int y);
// The cursor's confinement, one for the session as the screen is one (the setting "clip"): while
// it is set, the cursor and every mouse event injected into the session stay inside the rectangle
// (its right and bottom edges outside, as with every RECT), cut to the screen; a rectangle that
// misses the screen fails. NULL releases it. GetClipCursor gives the rectangle, or the screen when
// the cursor is free.
BOOL ClipCursor(const RECT* rect);
BOOL GetClipCursor(RECT* rect);
SHORT GetKeyState(int virtual_key);
// A second press of the same button within this time and kDoubleClickSlop pixels of the first is
// a double click.
inline constexpr UINT kDoubleClickMs = 500;
inline constexpr LONG kDoubleClickSlop = 2;
UINT GetDoubleClickTime();
SHORT GetAsyncKeyState(int virtual_key);
BOOL MessageBeep(UINT type);

// Monitors and the work area: one monitor, the screen of the desktop session.
HMONITOR MonitorFromRect(const RECT* rect, DWORD flags);
HMONITOR MonitorFromPoint(POINT point, DWORD flags);
HMONITOR MonitorFromWindow(HWND hwnd, DWORD flags);
BOOL GetMonitorInfo(HMONITOR monitor, MONITORINFO* info);
BOOL SystemParametersInfo(UINT action, UINT uparam, LPVOID pvparam, UINT winini);
int GetSystemMetrics(int index);
BOOL DrawAnimatedRects(HWND hwnd, int animation, const RECT* from, const RECT* to);

// The version of the system: the desktop session's setting "os-version" (see DesktopSession.h),
// 5.1 of the NT family unless set. dwOSVersionInfoSize must be 148 or 156.
BOOL GetVersionEx(OSVERSIONINFO* info);

// Common controls: nothing to set up here; kept for the programs' start-up order.
BOOL InitCommonControls();

} // namespace win

#include <platform/user/Frame.h>
#include <platform/user/Dialog.h>
#include <platform/user/Controls.h>
