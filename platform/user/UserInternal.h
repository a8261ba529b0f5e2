#pragma once

// The window layer's own plumbing, shared by its source files.

#include "InternalMessages.h"

#include <platform/user/DesktopSession.h>
#include <platform/user/User.h>

#include <sys/epoll.h>

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <string>
#include <vector>

namespace win::user {

// Which of a class's own messages hand a pointer in wParam or lParam, which another process
// cannot give: such a message from outside is refused before it reaches the procedure.
using PointerMessages = bool (*)(UINT message);

struct ClassObject {
    std::string name;
    UINT style = 0;
    WNDPROC proc = nullptr;
    int wnd_extra = 0;
    HINSTANCE instance = nullptr;
    HICON icon = nullptr;
    HCURSOR cursor = nullptr;
    HBRUSH background = nullptr;
    ATOM atom = 0;
    PointerMessages pointer_messages = nullptr;
    // One of the window layer's controls, which only its own program closes.
    bool control = false;
};

// A window of this process. Its place in the tree, rectangle, styles and title are mirrored in
// the session's table, where other processes read them.
// A top-level window's pixels, shared with the session through a file in its folder.
struct Surface;

// Other threads of the process read a window's place in the tree, styles, longs, title and extra
// bytes (GetWindowText, GetWindowLong, IsWindowVisible...) and may set its longs and properties,
// as on Windows, without asking its thread: a read never waits on a thread that may be waiting on
// the reader. So the words are atomic, and the title, extra bytes and properties are kept under
// the window's lock.
struct WindowObject {
    HWND hwnd = nullptr;
    DWORD tid = 0;
    std::shared_ptr<ClassObject> cls;
    std::atomic<WNDPROC> proc{nullptr};
    std::atomic<HWND> parent{nullptr};
    std::atomic<HWND> owner{nullptr};
    std::atomic<DWORD> style{0};
    std::atomic<DWORD> ex_style{0};
    std::atomic<LONG_PTR> id{0};
    std::atomic<LONG_PTR> user_data{0};
    std::atomic<HINSTANCE> instance{nullptr};
    // Guards title, extra, props and the geometry below; nothing is called while it is held but
    // the copy of the region (the GDI object table's lock, a leaf, inside it).
    mutable std::mutex lock;
    // Written by the window's own thread only (under lock), so that thread reads it as it is.
    std::string title;
    std::vector<BYTE> extra;
    std::map<std::string, HANDLE> props; // set, read and removed by any thread of the process
    std::atomic<bool> destroying{false};
    bool track_leave = false;
    // The styles the session's table holds, so that a change back and forth is written but an
    // unchanged style is not written again.
    mutable std::atomic<DWORD> table_style{0};
    mutable std::atomic<DWORD> table_ex_style{0};
    std::shared_ptr<Surface> surface; // top-level windows only
    HRGN update = nullptr;            // the part still to paint, in window coordinates
    bool erase = false;               // WM_ERASEBKGND due at the next BeginPaint
    bool nc_active = false;           // the caption is drawn active (WM_NCACTIVATE)

    // The geometry is written by the window's own thread and read by every thread of the process
    // (a rectangle asked, points mapped, a child of another thread placed on the surface), so it
    // is read and written whole, under lock: a reader never sees half of a move.
    RECT Rect() const { std::lock_guard guard(lock); return rect_; }
    RECT Insets() const { std::lock_guard guard(lock); return insets_; }
    // The rectangle and the insets as one: a client area from a rectangle and the insets of
    // another size is no client area the window ever had.
    void Geometry(RECT* rect, RECT* insets) const
    {
        std::lock_guard guard(lock);
        *rect = rect_;
        *insets = insets_;
    }
    void SetRect(const RECT& rect) { std::lock_guard guard(lock); rect_ = rect; }
    void SetInsets(const RECT& insets) { std::lock_guard guard(lock); insets_ = insets; }
    void SetGeometry(const RECT& rect, const RECT& insets)
    {
        std::lock_guard guard(lock);
        rect_ = rect;
        insets_ = insets;
    }
    RECT Restore() const { std::lock_guard guard(lock); return restore_; }
    void SetRestore(const RECT& restore) { std::lock_guard guard(lock); restore_ = restore; }
    bool HasRegion() const { std::lock_guard guard(lock); return region_ != nullptr; }
    // Copies the window's region into `into` (CombineRgn's answer; ERROR without a region).
    int CopyRegion(HRGN into) const;
    // Puts in a new region (null for none) and hands back the former one, which the caller
    // deletes after the guard.
    HRGN SwapRegion(HRGN region)
    {
        std::lock_guard guard(lock);
        std::swap(region, region_);
        return region;
    }

private:
    RECT rect_{};    // relative to the parent; screen coordinates for top-level windows
    RECT restore_{}; // the rectangle before minimising
    RECT insets_{};  // the frame around the client area, from WM_NCCALCSIZE
    HRGN region_ = nullptr;
};

// The frame (Frame.cpp). The insets of the client area within a window of this style.
RECT FrameInsets(DWORD style, DWORD ex_style);
// The insets of any window: its own answer to WM_NCCALCSIZE for a window of this process, else
// what its style gives.
RECT ClientInsets(HWND hwnd);
// A window's own scroll bars (ScrollBar.cpp): the room they take inside the frame, drawn in the
// window's coordinates inside its frame (WindowInnerRect), hit, tracked and forgotten.
RECT WindowInnerRect(HWND hwnd);
RECT ScrollBarInsets(HWND hwnd, DWORD style);
void DrawWindowScrollBars(HWND hwnd, HDC hdc, RECT inner);
LRESULT ScrollBarHitTest(HWND hwnd, POINT window_point);
void TrackScrollBar(HWND hwnd, int bar, POINT start);
void ForgetScrollBars(HWND hwnd);
// A window's menu bar (MenuBar.cpp): the row's height (0 without one), its place in window
// coordinates, drawing, a click on it, and forgetting it (the menu is destroyed with the window).
int MenuBarHeight(HWND hwnd);
RECT MenuBarRow(HWND hwnd);
void DrawMenuBarRow(HWND hwnd, HDC hdc, RECT row);
void TrackMenuBar(HWND hwnd, POINT screen);
void ForgetMenuBar(HWND hwnd);
// The keyboard into the bar (WM_SYSCOMMAND SC_KEYMENU): key 0 highlights its first item, a
// character opens the item it is the mnemonic of. False when the window has no bar.
bool KeyMenuBar(HWND hwnd, WPARAM key);
// Whether key (Alt or F10) coming up was pressed alone, as the keys that enter a menu bar are;
// asking forgets it. A menu loop that ends forgets it too, so the key that closed it enters nothing.
bool TakeMenuKey(WPARAM key);
void ForgetMenuKey();
// Asks the window for its client area (WM_NCCALCSIZE) within `outer` and gives its insets.
RECT AskFrame(const std::shared_ptr<WindowObject>& window, const RECT& outer);
// Asks the window for its client area in its rectangle and keeps the answer.
void RecalcFrame(const std::shared_ptr<WindowObject>& window);
// DefWindowProc's share of the non-client messages; false for any other message.
bool DefaultFrame(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam, LRESULT* result);
// DefWindowProc's WM_SETCURSOR (Cursor.cpp).
LRESULT DefaultSetCursor(HWND hwnd, WPARAM wparam, LPARAM lparam);
// GetSystemMetrics' frame sizes.
int FrameMetric(int index);

// Painting: the window layer tells the painter what happened to a window.
void PaintCreated(const std::shared_ptr<WindowObject>& window);
void PaintDestroyed(WindowObject& window);
// After SetWindowPos changed a window: old is its former rectangle (parent coordinates).
void PaintMoved(const std::shared_ptr<WindowObject>& window, const RECT& old, bool sized, bool shown, bool hidden);
bool TakePaint(class ThreadQueue& queue, MSG* msg, HWND filter);

// The window table: every window of this process, by handle.
std::shared_ptr<WindowObject> LocalWindow(HWND hwnd);
// A window of this process, or null with ERROR_INVALID_WINDOW_HANDLE.
std::shared_ptr<WindowObject> OwnWindow(HWND hwnd);
void AddWindow(const std::shared_ptr<WindowObject>& window);
void RemoveWindow(HWND hwnd);
// A copy of the table, to walk without holding its lock while window procedures run.
std::vector<std::shared_ptr<WindowObject>> LocalWindows();
// Writes a window's styles through to the session's table.
void Mirror(const WindowObject& w);
std::shared_ptr<ClassObject> FindClass(const char* name);

inline constexpr uintptr_t kDesktopHandle = 0x10000;
inline bool IsDesktop(HWND hwnd) { return reinterpret_cast<uintptr_t>(hwnd) == kDesktopHandle; }
// The desktop's children are the session table's rows without a parent.
inline HWND TableParent(HWND hwnd) { return IsDesktop(hwnd) ? nullptr : hwnd; }

// A window's title: set by its own thread; read by any thread.
void SetTitle(WindowObject& w, std::string title);
std::string TitleOf(const WindowObject& w);

// Case-folded ASCII, as class names and property names compare.
std::string Lower(const char* text);
// Copies text into a caller's buffer, cut to fit with its terminator and never inside a UTF-8
// character; the bytes copied.
int CopyText(const std::string& text, LPSTR buffer, int size);
// The whole title of a window, however long.
std::string WholeWindowText(HWND hwnd);
// The whole text a window answers WM_GETTEXT with (a control's field), however long.
std::string WholeAnsweredText(HWND hwnd);

// What the tree walks need of a window of any process.
struct Snapshot {
    HWND parent = nullptr;
    HWND owner = nullptr;
    DWORD style = 0;
    DWORD ex_style = 0;
    DWORD tid = 0;
    bool exists = false;
};
Snapshot Look(HWND hwnd);
// The top-level window above hwnd (hwnd itself when it is one); null when it does not exist.
HWND RootOf(HWND hwnd);

// Activation: the next visible top-level window of this thread below hwnd, which becomes active
// when hwnd is hidden, minimised or destroyed; Deactivate hands the activation on to it.
HWND NextToActivate(HWND hwnd);
void Deactivate(HWND hwnd);

// The window's own procedure with the window kept alive around the call.
LRESULT CallProc(const std::shared_ptr<WindowObject>& window, UINT message, WPARAM wparam, LPARAM lparam);
// The thread (and process) that owns hwnd, from this process's windows or the session table; 0
// when the window does not exist.
DWORD OwnerThread(HWND hwnd, DWORD* pid = nullptr);
// Drops the windows of a thread that ends, without messages.
void ForgetThreadWindows(DWORD tid);
// Whether a window of the thread has something to paint (cheap: no session lookups).
bool AnyPaintPending(DWORD tid);
// The screen rectangle of a window of any process.
bool ScreenRectOf(HWND hwnd, RECT* rect);
// The client area of a window of any process, in screen coordinates.
bool ScreenClientOf(HWND hwnd, RECT* rect);
// The session's cursor confinement, cut to the screen; nothing while the cursor is free.
std::optional<RECT> CursorClip();
// The point moved to the nearest one inside the confinement.
POINT ConfinedPoint(POINT point);

// A message sent to a window of another thread, waiting for its answer.
struct SentMessage {
    HWND hwnd = nullptr;
    UINT message = 0;
    WPARAM wparam = 0;
    LPARAM lparam = 0;
    int payload_kind = 0; // kPayloadNone, kPayloadCopyData, kPayloadText
    ULONG_PTR copy_data = 0;
    std::vector<BYTE> payload;
    // kSendPending (0) until one answer claims it (kSendAnswering), kSendDone once its result is
    // written: the sender wakes for posts and other sends too, and reads the result only after.
    std::atomic<int> state{0};
    LRESULT result = 0;
    // Where the answer goes: the sending thread of this process, or a connection to another one.
    std::shared_ptr<class ThreadQueue> sender;
    int reply_fd = -1;
    std::uint64_t reply_id = 0;
    // Made by the window layer of this process (SendInternal): only these run its own requests.
    bool internal = false;
    // Came over the session from another process, whose pointers mean nothing here.
    bool foreign = false;
    // The process and thread that sent it (GetMessageOrigin).
    DWORD origin_process = 0;
    DWORD origin_thread = 0;
};

// Whether a message's lParam points into the sender's memory (the messages a window of ours may
// be sent with a pointer; WM_COPYDATA and WM_SETTEXT cross with a copy of what they point to).
bool CarriesPointer(UINT message);
// Whether a message is a notice that only the window layer gives a window, of a change it made
// to it: its destruction, its new place or size. Another process's would have the window let go
// of what it holds while it lives on, or lay out its children for a size it does not have.
bool NoticeOfTheWindowLayer(UINT message);
// Whether a message from another process to a window of this one must not reach it: it would
// hand the window a pointer (by the common messages or the window's class), be one of the window
// layer's own notices, or close a child window or a control. WM_COPYDATA and WM_SETTEXT pass when they came with their copy (has_copy).
bool RefusedFromAnotherProcess(HWND hwnd, UINT message, LPARAM lparam, bool has_copy);
// Registers one of the window layer's own classes with the messages of it that carry pointers.
ATOM RegisterClassWithPointers(const WNDCLASS* wc, PointerMessages pointer_messages, bool control);
// Sends one of the window layer's own requests (InternalMessages.h) to a window of another
// thread of this process.
LRESULT SendInternal(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);

inline constexpr int kSendPending = 0;
inline constexpr int kSendAnswering = 1;
inline constexpr int kSendDone = 2;
// Runs between an answer's claim and the writing of its result, so that a test can hold that
// moment open; null in every program.
extern std::atomic<void (*)()> g_answer_claimed;

inline constexpr int kPayloadNone = 0;
inline constexpr int kPayloadCopyData = 1;
inline constexpr int kPayloadText = 2;

// Input injected at a screen point (or for the keyboard), routed to a window's thread.
struct InputEvent {
    HWND hwnd = nullptr;
    UINT message = 0; // WM_MOUSEMOVE, WM_LBUTTONDOWN..., WM_KEYDOWN, WM_KEYUP, WM_CHAR, kMouseLeft
    WPARAM wparam = 0;
    POINT pt{};
    int hit = HTCLIENT;
    DWORD time = 0;
    int ack_fd = -1;
    std::uint64_t ack_id = 0;
};

struct Timer {
    HWND hwnd;
    UINT_PTR id;
    UINT period;
    DWORD due;
    TIMERPROC proc;
};

// The message queue of one thread, with the thread's socket in the desktop session.
class ThreadQueue : public std::enable_shared_from_this<ThreadQueue> {
public:
    ThreadQueue();
    ~ThreadQueue();
    ThreadQueue(const ThreadQueue&) = delete;
    ThreadQueue& operator=(const ThreadQueue&) = delete;

    static ThreadQueue& Current();
    static std::shared_ptr<ThreadQueue> CurrentShared();
    // The queue of a thread of this process, when that thread has one.
    static std::shared_ptr<ThreadQueue> ForThread(DWORD tid);

    DWORD tid() const { return m_tid; }
    int wait_fd() const { return m_epoll; }

    // Called from any thread of the process. False, with nothing queued, when the queue holds
    // kPostedMessageLimit posted messages already.
    bool Post(const MSG& msg);
    void PushSent(std::shared_ptr<SentMessage> sent);
    void PushInput(const InputEvent& event);
    void Wake();

    // Owning thread only.
    void Pump();
    bool DispatchOneSent();
    // True when it handled at least one: a handler may have changed what a waiting caller waits
    // for, and nothing is posted to tell it.
    bool DispatchAllSent();
    // Waits until something may have arrived; false on time-out.
    bool WaitForActivity(DWORD timeout_ms);
    // Tells the injectors of the input taken so far that the thread is idle again.
    void FlushInputAcks();

    bool TakePosted(MSG* msg, HWND hwnd, UINT min, UINT max, bool remove);
    bool TakeInput(InputEvent* event, HWND hwnd, bool remove);
    bool HasPosted();
    bool HasInput();

    // Sending to another thread: the answer, or nothing when the receiver went away or the
    // time ran out (ERROR_TIMEOUT).
    bool SendTo(DWORD target_tid, bool same_process, const MSG& msg, DWORD timeout_ms, LRESULT* result,
                bool internal = false);
    // False with ERROR_NOT_ENOUGH_QUOTA for a full queue of this process, with
    // ERROR_INVALID_WINDOW_HANDLE when the thread cannot be reached.
    bool PostTo(DWORD target_tid, const MSG& msg);
    bool InjectTo(DWORD target_tid, const InputEvent& event, DWORD timeout_ms);

    std::shared_ptr<SentMessage> current_send;
    // Who sent or posted the message being handled now; 0 while none is: this thread itself.
    DWORD origin_process = 0;
    DWORD origin_thread = 0;
    bool quit = false;
    int quit_code = 0;
    std::vector<Timer> timers;
    UINT_PTR next_timer_id = 0x7FFF0000;
    HWND active = nullptr;
    HWND focus = nullptr;
    HWND capture = nullptr;
    HCURSOR cursor = nullptr;
    MSG last{};
    BYTE keys[256] = {};
    WPARAM menu_key = 0; // Alt or F10 while it is down with no other key or button after it
    int move_size_depth = 0;

private:
    struct Connection {
        int fd = -1;
        std::vector<BYTE> buffer;
        DWORD peer_process = 0; // of an accepted connection, as the socket saw it connect
    };
    struct Frame;

    void ReadConnection(Connection& connection, bool outgoing, bool* closed);
    void CloseConnection(int fd);
    void HandleFrame(const Frame& frame, const BYTE* payload, size_t size, int fd);
    bool WriteFrame(int fd, const Frame& frame, const BYTE* payload, size_t size);
    Connection* Outgoing(DWORD target_tid);
    bool Owns(int fd) const;
    // Copies out (and takes out) the input at place; under m_lock.
    bool TakeInputAt(size_t place, InputEvent* event, bool remove);
    void DropOutgoing(DWORD target_tid);
    void Watch(int fd);
    void Answer(SentMessage& sent, LRESULT result);
    // Keeps pumping and answering the sends made to this thread until done() holds (true), or
    // gone() holds or the time runs out (false; ERROR_TIMEOUT for the time).
    bool WaitAnswering(DWORD timeout_ms, const std::function<bool()>& done, const std::function<bool()>& gone);

    DWORD m_tid = 0;
    int m_epoll = -1;
    // What the last WaitForActivity found ready, for the Pump that follows it.
    static constexpr int kMaxEvents = 16;
    epoll_event m_ready[kMaxEvents] = {};
    int m_ready_count = 0;
    int m_wake = -1;
    int m_listen = -1;
    std::string m_socket_path;
    std::mutex m_lock;
    std::deque<MSG> m_posted;
    std::deque<std::shared_ptr<SentMessage>> m_incoming;
    std::deque<InputEvent> m_input;
    std::map<int, Connection> m_accepted;
    std::map<DWORD, Connection> m_outgoing;
    std::map<std::uint64_t, LRESULT> m_replies;
    std::vector<std::uint64_t> m_acked;
    std::vector<std::pair<int, std::uint64_t>> m_pending_acks;
    std::uint64_t m_next_id = 1;
};

// The thread's message origin for the length of one handler; the one before comes back after it,
// so a nested loop's messages leave the outer handler's origin as it was.
class OriginScope {
public:
    OriginScope(ThreadQueue& queue, DWORD process, DWORD thread)
        : m_queue(queue), m_process(queue.origin_process), m_thread(queue.origin_thread)
    {
        queue.origin_process = process;
        queue.origin_thread = thread;
    }
    ~OriginScope()
    {
        m_queue.origin_process = m_process;
        m_queue.origin_thread = m_thread;
    }
    OriginScope(const OriginScope&) = delete;
    OriginScope& operator=(const OriginScope&) = delete;

private:
    ThreadQueue& m_queue;
    DWORD m_process;
    DWORD m_thread;
};

// The requests SetWindowPos and ShowWindow send to another thread's window, run there; false for
// any other message.
bool RunInternal(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam, LRESULT* result);
// The activation notices threads post each other; false for any other message.
bool HandleInternalPosted(const MSG& msg);
// DefWindowProc's share of the text messages.
LRESULT DefaultText(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);

// Runs a sent message on this thread: the window procedure, with InSendMessage answering TRUE.
LRESULT RunSent(ThreadQueue& queue, SentMessage& sent);
// Turns input taken from the queue into the message the program sees, with activation and
// capture applied when `remove` is set; false when the input is eaten.
bool InputToMessage(ThreadQueue& queue, const InputEvent& event, MSG* msg, bool remove);
// Due timers: the WM_TIMER message of the first one matching the filter.
bool TakeTimer(ThreadQueue& queue, MSG* msg, HWND hwnd, bool remove);
DWORD NextTimerWait(ThreadQueue& queue);
// One step of a capture loop that keeps the thread's posted messages and timers going while the
// mouse is held: kIdle when nothing was due, kQuit when WM_QUIT came (posted again for the outer
// loop) or the queue is quitting.
enum class ModalStep { kDispatched, kIdle, kQuit };
ModalStep DispatchPostedOrTimer(ThreadQueue& queue);
// The next message of a modal loop (dialogs, property sheets, menus), taken out of the queue, or
// false once ended() holds. ended() is asked again whenever a look at the queue found nothing,
// since a sent message handled by that look (another thread's WM_COMMAND whose handler called
// EndDialog) posts nothing that would wake the loop.
bool NextModalMessage(MSG* msg, const std::function<bool()>& ended);
void KillWindowTimers(ThreadQueue& queue, HWND hwnd);
// The procedure of the thread's timer (hwnd, id) when it is proc; null for any other value.
TIMERPROC RegisteredTimerProc(const ThreadQueue& queue, HWND hwnd, UINT_PTR id, LPARAM proc);
// The move and size loops that DefWindowProc runs for SC_MOVE and SC_SIZE.
void RunMoveSizeLoop(HWND hwnd, WPARAM command, POINT start);
// The system menu from the keyboard (SystemMenu.cpp).
void TrackSystemMenu(HWND hwnd);

} // namespace win::user
