#pragma once

// One page of the browser (a protocol target with its flattened session) and everything that
// follows it: frames and their script contexts, the navigation in progress and its events, the
// requests it pauses (documents, the synchronous bridge, resources), and the host objects the
// page's script holds. Lives on its window's thread.

#include <platform/web/Browser.h>
#include <platform/web/WebBrowser.h>

#include <platform/com/ConnectionPoint.h>
#include <platform/com/TypeLib.h>
#include <platform/com/Unknown.h>

#include <functional>
#include <map>
#include <set>
#include <memory>
#include <optional>
#include <string>

namespace fw {
class IInPlaceControl;
}

namespace win::web {

// A frame as the page last reported it.
struct FrameInfo {
    std::string id;
    std::string parent;
    std::string name;
    std::string url; // the engine's own, also for its error page: what a frame's rights go by
    // For the engine's error page, the address that could not be loaded, which is what the
    // member asked for and is shown.
    std::string unreachable;

    const std::string& Shown() const { return unreachable.empty() ? url : unreachable; }
};

// An element of a page as the host holds it: its frame and its number in that frame's registry.
struct ElementRef {
    std::string frame;
    long id = 0;
    // A top document's element: its border box in the viewport when the page handed it over.
    std::optional<RECT> box;
};

// Result of a script run: the value (by value), or failure with an HRESULT and the page's text.
struct ScriptResult {
    HRESULT hr = E_FAIL;
    Json value;
    std::string error;
};

class PageSession : public SessionSink, public std::enable_shared_from_this<PageSession> {
public:
    PageSession(WebBrowser* owner, WebBrowserEvents* events, HWND hwnd);
    ~PageSession() override;

    HRESULT Navigate(const std::string& url, const std::string& post_data, const std::string& headers);
    HRESULT Reload();
    HRESULT StopLoading();
    // One step back or forward in the page's history; E_FAIL at either end.
    HRESULT GoBack();
    HRESULT GoForward();
    void SetLoadTimeout(DWORD ms) { load_timeout_ms_ = ms; }
    void SetExternal(IDispatch* external) { external_ = ComPtr<IDispatch>(external); }
    // Script that runs in every new document before the page's own (the dialog's arguments).
    void AddStartScript(const std::string& script);
    void OnLoadTimer();
    void Resize(int width, int height);

    // Script in a frame's main world ("" is the top document).
    ScriptResult Evaluate(const std::string& frame, const std::string& expression, bool wait = true);
    // A document-model helper, run in the frame's reading world (ReadingScript), where nothing of
    // the page's script runs: __zuntRead.ops[op](...args).
    ScriptResult Op(const std::string& frame, const std::string& op, const Json& args);
    // The frame's reading world ("" is the top document): made with its helpers when its document
    // has none yet; 0 when the frame has no document to read.
    int ReadingContext(const std::string& frame);
    // An element the page handed over in a call, as the reading world of its frame names it; 0
    // when it is gone.
    long ReadingId(const ElementRef& element);

    const std::string& TopFrame() const { return top_frame_; }
    std::string Url() const;
    std::string Title();
    bool Busy() const { return loading_; }
    std::vector<FrameInfo> Frames() const;
    bool InBridgeCall() const { return bridge_depth_ > 0; }
    // Whether a call of any page is being answered on this thread. Pages that share a renderer
    // share its thread, so the page's call may hold this page too: what is sent to it then is
    // posted, not waited for.
    static bool CallOpenOnThread();
    // What the page left in window.returnValue when it called window.close().
    const Json& ReturnValue() const { return return_value_; }
    WebBrowserEvents& Events() { return *events_; }

    // A raw protocol call on this page's session; starts nothing. Anything but input waits first
    // for the input sent to the page to be handled (AwaitInput), within the call's own time.
    CallResult Call(const std::string& method, const Json& params = Json::object(), DWORD timeout_ms = kCallTimeoutMs);
    void Post(const std::string& method, const Json& params = Json::object());
    bool Live() const { return browser_ && browser_->Alive() && !session_.empty(); }

    // PageInput.cpp. Input for the page (an Input.dispatch... event), sent in the order given and
    // not waited for. The browser answers it once the page has handled it, but it handles the
    // program's other calls beside input: what the program asks the page next must wait for it.
    void SendInput(const std::string& method, const Json& event);
    // Waits until the page has handled the input sent to it, running the thread's inbox and
    // painting meanwhile, at most timeout_ms and what the thread's deadlines leave; false when
    // some is still on its way then. Input that was not handled in kCallTimeoutMs is taken for
    // lost, as a call without an answer, and not waited for again.
    bool AwaitInput(DWORD timeout_ms);
    // Tests: input reaches the browser this much later than it is sent, in order, as the page's
    // input can be handled seconds after the calls sent after it on a busy machine. 0 ends it.
    static void DelayInputForTesting(DWORD ms);

    // Sets an event handler of an element to null. Made during a call of the page, the writes
    // go back with the call's answer; otherwise they are queued at once.
    void ClearHandler(const ElementRef& element, const std::string& name);

    // Fires an event of an object the page holds into the document that got it: the handlers
    // it gave attachEvent, an on<name> property or a <script for=... event=...>. Only documents
    // that may still script the object hear it: E_ACCESSDENIED otherwise. An event fired during
    // a call from that document runs before the call returns, as the control fired it.
    HRESULT FireObjectEvent(IDispatch* object, const std::string& name, const Json& args);
    // An object's connection point calling the page's sink; the arguments as DISPPARAMS carry them.
    void OnObjectEvent(long id, DISPID event, const DISPPARAMS* params);

    // The state of the top document that a screencast frame arriving now shows; 0 while a new
    // document has not painted yet (its first frames can be blank). It moves on when the document
    // first paints its content (or loads without any), and when its title changes: the title is
    // told with what the page's script changed in the same turn, before it is painted.
    unsigned ShownState() const { return awaiting_paint_ ? 0 : document_changes_; }
    // Screencast frames, as PNG bytes, go to this function (on the window's thread).
    void SetFrameSink(std::function<void(const std::string& png)> sink) { frame_sink_ = std::move(sink); }

    void OnEvent(const std::string& method, const Json& params) override;
    void OnGone(const std::string& session) override;

private:
    // PageSession.cpp: the session and the routing of its events and paused requests.
    bool EnsureSession();
    // Routes the events of the attached target_/session_ here and enables what the page needs
    // (what every page needs is done already in a page made ahead: `common_done`).
    bool SetUpSession(bool common_done);
    void OnRequestPaused(const Json& params);
    void Fulfill(const std::string& request, int status, const std::string& body,
                 const std::string& type = "application/json");
    // PageInput.cpp: the input of a session that is gone is moot; nothing waits for it any more.
    void ForgetInput();

    // PageNavigation.cpp: navigation, the document requests, frames and their completion.
    HRESULT GoInHistory(int step);
    void OnDocumentRequest(const Json& params);
    void OnFrameNavigated(const Json& frame);
    void OnLifecycle(const Json& params);
    // A document's title as its script tells it; only the top document's, only a change.
    void OnTitleTold(const Json& params);
    // A new state of the top document; with fresh_frame the browser is asked to send the frame
    // it has (the content just painted), else the page's next frame shows the state (what its
    // script changed with its title).
    void NewShownState(bool fresh_frame);
    void OnOpenAsked(const Json& params);
    std::string FrameOfContext(int context) const;
    // The address by value: callers pass loading_url_, which a handler that navigates replaces.
    void FailNavigation(std::string url, HRESULT status);

    // PageBridge.cpp: calls from page script, by the bridge's paused request.
    void OnBridgeRequest(const Json& params);
    void OnBindingCalled(const Json& params);
    // A call of the page's bridge: the reply carries status, body and type.
    void AnswerCall(const std::string& frame, const std::string& kind, const std::string& text,
                    const std::function<void(int, const std::string&, const char*)>& reply);

    // PageScripting.cpp: the host's script in the page, which waits for the page's own call.
    // The protocol's parameters for a script in a frame; E_INVALIDARG for a frame without one.
    HRESULT ScriptParams(const std::string& frame, const std::string& expression, Json* params) const;
    // Sends a script nobody waits for; what it throws is reported in the page (context: the
    // script's document, 0 unknown).
    static void PostScript(const std::shared_ptr<Browser>& browser, const std::string& session, const Json& params,
                           int context);
    int TopContext() const;
    void FlushHandlerClears();
    void PostOrDefer(const std::string& method, const Json& params);
    void SendDeferred();

    // PageFiles.cpp: modules' resources, the Flash player's files and the local files that
    // module pages show.
    void OnResourceRequest(const Json& params);
    void OnPlayerFileRequest(const std::string& request, const std::string& name);
    void OnLocalFileRequest(const std::string& request, const std::string& path, const std::string& frame);

    // PageObjects.cpp: values and objects across the bridge, and embedded controls.
    Json BridgeCall(const std::string& kind, const Json& body, const std::string& frame);
    Json ToJson(const VARIANT& value, const std::string& frame);
    bool FromJson(const Json& value, const std::string& frame, VARIANT* out);
    Json Embed(const Json& body, const std::string& frame);
    // Forgets every object handed to script; embedded controls leave the page first.
    void DropObjects();
    // Forgets the objects handed to one frame's document, when another document replaces it.
    void DropFrameObjects(const std::string& frame);

    // PageEvents.cpp: the page hears an object's events when its class names its default source in
    // its type information (IProvideClassInfo).
    void AdviseEvents(long id);
    void Unadvise(long id);
    HRESULT DeliverEvent(long id, const std::string& name, const Json& args);
    HRESULT RunEvent(const std::string& frame, const std::string& script);

    WebBrowser* owner_;
    WebBrowserEvents* events_;
    HWND hwnd_;
    std::shared_ptr<Browser> browser_;
    std::string session_;
    std::string target_;
    std::string title_; // as last told to the host
    unsigned document_changes_ = 1;
    bool awaiting_paint_ = false; // the top document committed and has not painted its content
    std::string top_frame_;
    std::map<std::string, FrameInfo> frames_;
    std::map<std::string, int> contexts_; // frame id -> main-world context
    std::map<std::string, int> reading_contexts_; // frame id -> reading-world context, once made
    int width_ = 800;
    int height_ = 600;

    // The navigation Navigate started: announced already, with what a POST adds.
    struct Started {
        std::string url;
        std::string post_data;
        std::string headers;
    };
    std::optional<Started> started_;
    bool loading_ = false;
    bool stopped_ = false; // the time-out or Stop ended this load: no completion for it
    bool forget_blank_ = false; // a new target: its blank page leaves the history at the first commit
    std::string loading_url_;
    DWORD load_timeout_ms_ = 0;

    ComPtr<IDispatch> external_;
    std::map<long, ComPtr<IDispatch>> objects_;
    std::map<long, std::string> object_frames_; // where each object was handed to script
    std::map<long, ComPtr<fw::IInPlaceControl>> embedded_; // controls shown over their object elements
    std::set<long> scriptable_; // objects a page may script without the host's leave
    struct Advised {
        ComPtr<IConnectionPoint> point;
        DWORD cookie = 0;
        ComPtr<ITypeInfo> events; // the default source's type, which names the events
    };
    std::map<long, Advised> advised_;
    // While a call from the page is answered: its frame, and the events for that frame that go
    // back with the answer. Script posted meanwhile waits until the answer has gone.
    std::string call_frame_;
    Json* call_events_ = nullptr;
    std::vector<std::pair<std::string, Json>> deferred_;
    bool trusted_call_ = false; // the call being answered comes from a document the host allows
    long next_object_ = 1;
    int bridge_depth_ = 0;
    Json return_value_;
    std::function<void(const std::string&)> frame_sink_;
    std::vector<std::string> start_scripts_;
    std::map<std::string, Json> pending_clears_; // frame -> [[element, [handler names]], ...]
    // The input sent and not answered yet, shared with the answers' callbacks on the reader thread.
    struct InputInFlight;
    std::shared_ptr<InputInFlight> input_;
};

// The IDispatch an element arrives as in window.external arguments; ElementOf recovers it.
IDispatch* NewElementDispatch(const ElementRef& element);
bool ElementOf(IDispatch* object, ElementRef* element);

} // namespace win::web
