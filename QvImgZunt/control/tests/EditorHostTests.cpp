// The editor on a page: created by ProgID in a fresh prefix, set up as a page's param tags do,
// fed pictures from the service stand-in and from dropped files, and edited through its
// documents with every command undone back to the first pixels.

#include "EditorFixture.h"
#include <tests/support/HostileMessages.h>
#include <tests/support/PictureFolder.h>
#include <tests/support/ProcessWindows.h>
#include <tests/support/SlowHost.h>

#include <QvImgZunt/control/CEditorView.h>
#include <QvImgZunt/control/QvImgZuntIds.h>
#include <QvImgZunt/document/CBrushMask.h>
#include <QvImgZunt/document/CClipart.h>
#include <QvImgZunt/document/CTextBox.h>
#include <QvImgZunt/document/EditCommands.h>

#include <platform/framework/OleDropTarget.h>
#include <platform/framework/PropertyBag.h>
#include <platform/framework/ViewObject.h>
#include <platform/user/WindowSurface.h>

#include <PngWriter.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <fstream>
#include <functional>

namespace editor_test {
namespace {
using namespace win;

// Flattens a surface into width, then height, then every row top to bottom, so two results compare
// equal only when both the size and every pixel match. A 2×1 surface with pixels p0 and p1 gives
// {2, 1, p0, p1}. The leading size keeps a 2×3 and a 3×2 surface with the same pixel run from
// comparing equal.
std::vector<DWORD> PixelsOf(const BMPSurface& s)
{
    // The braces build a two-element list, width and height, and not the count-and-value
    // constructor.
    std::vector<DWORD> out{static_cast<DWORD>(s.Width()), static_cast<DWORD>(s.Height())};
    // Each Row(y) is read as Width() contiguous DWORDs and appended in order.
    for (int y = 0; y < s.Height(); y++)
        out.insert(out.end(), s.Row(y), s.Row(y) + s.Width());
    return out;
}

using EditorHost = EditorFixture;

// Each page here is one the control must refuse: another host, a backslash and @ before another
// host, a local file, the service's name followed by another domain, and a name that only ends in
// the service's name.
TEST_F(EditorHost, ScriptIsServedOnlyOnTheServicesPages)
{
    for (const char* page : {"http://evil.example/editor.html", "http://zunt.com\\@evil.example/", "file:///C:/page.html",
                             "http://zunt.com.evil.example/", "http://evilzunt.com/photo/editor.do"}) {
        // Each page gets a fresh control, released at the end of its pass, so nothing set for one
        // page carries into the next.
        Control c;
        ASSERT_NO_FATAL_FAILURE(CreateControl(c, page, false));
        Variant result;
        // Both a property put and a method call are refused. The page is streamed so a failure
        // names its case.
        EXPECT_EQ(Put(c.dispatch.Get(), u"Mode", Variant::FromUtf8("Flash")), E_ACCESSDENIED) << page;
        EXPECT_EQ(Call(c.dispatch.Get(), u"countImage", {}, &result), E_ACCESSDENIED) << page;
        ReleaseControl(c);
    }
    // The same put succeeds on the service's own page, so the refusals above come from the page
    // and not from the value.
    ASSERT_NO_FATAL_FAILURE(CreateControl(control_, "https://photo.zunt.com/edit", false));
    EXPECT_EQ(Put(control_.dispatch.Get(), u"Mode", Variant::FromUtf8("Flash")), S_OK);
}

// A host that binds the page's handlers by name reads them from the library the control was
// registered with; script's names are the library's too.
TEST_F(EditorHost, ItsRegisteredTypeLibraryNamesItsMembersAndEvents)
{
    ASSERT_NO_FATAL_FAILURE(CreateControl(control_, kServicePage, false));
    ComPtr<ITypeLib> library;
    // Loads the registered library at version 1.0; index -1 asks for the library's own help string
    // rather than a type's.
    ASSERT_EQ(LoadRegTypeLib(LIBID_QvImgZuntLib, 1, 0, LOCALE_USER_DEFAULT, library.Put()), S_OK);
    BSTR help = nullptr;
    ASSERT_EQ(library->GetDocumentation(-1, nullptr, &help, nullptr, nullptr), S_OK);
    EXPECT_EQ(Bstr::Adopt(help).Utf8(), "QvImgZunt 1.0 Type Library");

    // The default event interface is checked two ways: through GetGUID and through the coclass's
    // default source. A host may use either.
    ComPtr<IProvideClassInfo2> provider;
    ASSERT_EQ(control_.dispatch.As(IID_IProvideClassInfo2, provider), S_OK);
    IID events{};
    ASSERT_EQ(provider->GetGUID(GUIDKIND_DEFAULT_SOURCE_DISP_IID, &events), S_OK);
    EXPECT_EQ(events, DIID__ICPQvImgZuntCtlEvents);
    ComPtr<ITypeInfo> coclass;
    ASSERT_EQ(provider->GetClassInfo(coclass.Put()), S_OK);
    ASSERT_EQ(DefaultSourceOf(coclass.Get(), &events), S_OK);
    EXPECT_EQ(events, DIID__ICPQvImgZuntCtlEvents);
    ComPtr<ITypeInfo> event_type;
    ASSERT_EQ(library->GetTypeInfoOfGuid(events, event_type.Put()), S_OK);
    // For an event's DISPID, GetNames returns the event's name first and then its parameter names.
    // With room for two, a count of 2 shows the event has a first parameter, newCount.
    BSTR names[2] = {};
    UINT count = 0;
    ASSERT_EQ(event_type->GetNames(DISPID_ImageCountChanged, names, 2, &count), S_OK);
    ASSERT_EQ(count, 2u);
    EXPECT_EQ(Bstr::Adopt(names[0]).Utf8(), "ImageCountChanged");
    EXPECT_EQ(Bstr::Adopt(names[1]).Utf8(), "newCount");

    // The name is upper case because GetIDsOfNames must resolve names whatever their case;
    // "LOADURLS" has to give loadURLs' DISPID.
    std::u16string member = u"LOADURLS";
    LPOLESTR asked[] = {member.data()};
    DISPID id = 0;
    ASSERT_EQ(control_.dispatch->GetIDsOfNames(GUID_NULL, asked, 1, LOCALE_USER_DEFAULT, &id), S_OK);
    EXPECT_EQ(id, DISPID_loadURLs);
    ComPtr<ITypeInfo> dispatch_type;
    // Index 0 is the dispatch interface's own type info. TYPEFLAG_FDUAL confirms script can also
    // bind through the vtable.
    ASSERT_EQ(control_.dispatch->GetTypeInfo(0, LOCALE_USER_DEFAULT, dispatch_type.Put()), S_OK);
    TYPEATTR* attr = nullptr;
    ASSERT_EQ(dispatch_type->GetTypeAttr(&attr), S_OK);
    EXPECT_EQ(attr->guid, IID_IQvImgZuntCtl);
    EXPECT_TRUE(attr->wTypeFlags & TYPEFLAG_FDUAL);
    // The attribute block from GetTypeAttr must be handed back through ReleaseTypeAttr.
    dispatch_type->ReleaseTypeAttr(attr);
}

TEST_F(EditorHost, ParamTagsSetThePropertiesAndASavedControlKeepsThem)
{
    ASSERT_NO_FATAL_FAILURE(CreateControl(control_, kServicePage, false));
    IDispatch* d = control_.dispatch.Get();
    // One property put and the HRESULT it must return.
    struct Case {
        const char16_t* name;
        Variant value;
        HRESULT expected;
    } puts[] = {
        {u"Mode", Variant::FromUtf8("flash"), S_OK},
        {u"Mode", Variant::FromUtf8("Flash"), S_OK},
        {u"Sign", Variant::FromUtf8("사진.zunt.com"), S_OK},
        {u"MaxUploadSize", Variant(LONG{300000}), S_OK},
        {u"MaxUploadSize", Variant(LONG{0}), E_INVALIDARG},
        {u"Tag", Variant::FromUtf8("event-42"), S_OK},
        {u"URL", Variant::FromUtf8("file:///etc/passwd"), E_INVALIDARG},
        {u"URL", Variant::FromUtf8("\\\\server\\share\\a.jpg"), E_INVALIDARG},
        {u"URL", Variant::FromUtf8("https://www.zunt.com/p/1.jpg"), S_OK},
    };
    // Puts run in order, so a later accepted value replaces an earlier one and a rejected put
    // leaves the value before it. Mode ends as "Flash", MaxUploadSize stays 300000 after the
    // refused 0, and URL ends as the https address.
    for (const Case& c : puts)
        EXPECT_EQ(Put(d, c.name, c.value), c.expected) << Text(c.value);
    // The accepted URL put does not, on this inactive Flash-mode control, fetch anything, so the
    // pool stays empty.
    Variant count;
    ASSERT_EQ(Call(d, u"countImage", {}, &count), S_OK);
    EXPECT_EQ(Text(count), "0");
    Variant paths;
    // With no picture, saveAllFiles still succeeds and returns empty text.
    EXPECT_EQ(Call(d, u"saveAllFiles", {}, &paths), S_OK);
    EXPECT_EQ(Text(paths), "") << "no picture, no file";

    ComPtr<fw::IPersistPropertyBag> persist;
    ASSERT_EQ(control_.dispatch.As(fw::IID_IPersistPropertyBag, persist), S_OK);
    fw::PropertyBag bag;
    // Clears the dirty flag and saves all properties, not only changed ones, so each one reaches
    // the bag.
    ASSERT_EQ(persist->Save(&bag, TRUE, TRUE), S_OK);

    // A second control on the same page loads the bag. Reading each property back shows the saved
    // values, not the refused ones, are what persist.
    Control copy;
    ASSERT_NO_FATAL_FAILURE(CreateControl(copy, kServicePage, false));
    ComPtr<fw::IPersistPropertyBag> loader;
    ASSERT_EQ(copy.dispatch.As(fw::IID_IPersistPropertyBag, loader), S_OK);
    ASSERT_EQ(loader->Load(&bag, nullptr), S_OK);
    const std::pair<const char16_t*, const char*> expected[] = {
        {u"Mode", "Flash"}, {u"Sign", "사진.zunt.com"}, {u"MaxUploadSize", "300000"}, {u"Tag", "event-42"},
        {u"URL", "https://www.zunt.com/p/1.jpg"}};
    for (const auto& [name, text] : expected) {
        Variant value;
        ASSERT_EQ(Get(copy.dispatch.Get(), name, &value), S_OK);
        EXPECT_EQ(Text(value), text);
    }
    ReleaseControl(copy);
}

// A page's browser loads the param tags first, tells the control its page next and then shows
// it. On another host's page (a look-alike name included) the tags set nothing: no picture is
// fetched, the window stays blank and a save gives the defaults.
TEST_F(EditorHost, ParamTagsOfAnotherSitesPageDoNothing)
{
    // One real picture is placed in a folder the local service serves, so a URL tag on the right
    // page has something to fetch.
    const std::string folder = dir_ + "/served";
    std::filesystem::create_directories(folder);
    WritePicture("hill.jpg", 200, 300, 2);
    std::filesystem::copy_file(LinuxPath("hill.jpg"), folder + "/hill.jpg");
    Service service(folder);
    ASSERT_TRUE(service.Started());
    // For each page: how many pictures must load, and what Mode a later save must hold.
    const struct {
        const char* page;
        int pictures;
        const char* mode;
    } cases[] = {
        {"http://evilzunt.com/photo/editor.do", 0, ""},
        {"http://zunt.com.evil.example/photo/editor.do", 0, ""},
        {"http://127.0.0.1/photo/editor.do", 0, ""},
        {kServicePage, 1, "Simple"},
    };
    for (const auto& c : cases) {
        Control control;
        // Created with no page, so the tags are loaded before the control learns its page, the
        // order a browser uses.
        ASSERT_NO_FATAL_FAILURE(CreateControl(control, "", false));
        fw::PropertyBag tags;
        Variant mode = Variant::FromUtf8("Simple"), url = Variant::FromUtf8(service.Url("hill.jpg")),
                tag = Variant::FromUtf8("event-7");
        tags.Write(u"Mode", &mode);
        tags.Write(u"URL", &url);
        tags.Write(u"Tag", &tag);
        ComPtr<fw::IPersistPropertyBag> persist;
        ASSERT_EQ(control.dispatch.As(fw::IID_IPersistPropertyBag, persist), S_OK);
        // Order matters: load the tags, then SetContainerPage, then InPlaceActivate. The control
        // has to hold the tags until it knows the page before acting on them.
        ASSERT_EQ(persist->Load(&tags, nullptr), S_OK);
        ASSERT_EQ(control.site->SetContainerPage(c.page), S_OK);
        ASSERT_EQ(control.site->InPlaceActivate(page_, &kControlRect), S_OK);
        Pump();
        EXPECT_EQ(control.host->Pool().GetCount(), c.pictures) << c.page;

        desktop::Image image;
        ASSERT_TRUE(desktop::CaptureWindow(page_, &image));
        int drawn = 0;
        // Counts pixels whose colour bytes are not white, ignoring the top byte.
        for (std::uint32_t pixel : image.pixels)
            drawn += (pixel & 0xFFFFFFu) != 0xFFFFFFu;
        // Something is drawn exactly when a picture loaded. On the refused pages the window must
        // stay blank.
        EXPECT_EQ(drawn > 0, c.pictures > 0) << c.page << ": " << drawn << " pixels drawn";

        fw::PropertyBag saved;
        ASSERT_EQ(persist->Save(&saved, TRUE, TRUE), S_OK);
        Variant saved_mode, saved_tag;
        saved.Read(u"Mode", &saved_mode, nullptr);
        saved.Read(u"Tag", &saved_tag, nullptr);
        EXPECT_EQ(Text(saved_mode), c.mode) << c.page;
        // The Tag is saved only where the page was accepted; elsewhere the save gives the default.
        EXPECT_EQ(Text(saved_tag), c.pictures ? "event-7" : "") << c.page;
        ReleaseControl(control);
    }
}

TEST_F(EditorHost, LoadsPicturesByAddressAndTellsThePageOfTheOthers)
{
    const std::string folder = dir_ + "/served";
    std::filesystem::create_directories(folder);
    WritePicture("sea.jpg", 320, 200, 1);
    WritePicture("hill.jpg", 200, 300, 2);
    std::filesystem::copy_file(LinuxPath("sea.jpg"), folder + "/sea.jpg");
    std::filesystem::copy_file(LinuxPath("hill.jpg"), folder + "/hill.jpg");
    // A served file that is not a picture, so its load fails as a picture and not as a download.
    std::ofstream(folder + "/notes.txt") << "not a picture";
    Service service(folder);
    ASSERT_TRUE(service.Started());
    ASSERT_NO_FATAL_FAILURE(CreateControl(control_));

    const std::string urls = service.Url("sea.jpg") + ";;file:///C:/sea.jpg;" + service.Url("missing.jpg") + ";" +
                             service.Url("notes.txt") + ";" + service.Url("hill.jpg") + ";";
    Variant success;
    ASSERT_EQ(Call(control_.dispatch.Get(), u"loadURLs", {Variant::FromUtf8(urls)}, &success), S_OK);
    // The result is "1" even though four entries fail; in the endless-server test, where nothing
    // loads, it is "0".
    EXPECT_EQ(Text(success), "1");
    Variant count;
    Call(control_.dispatch.Get(), u"countImage", {}, &count);
    EXPECT_EQ(Text(count), "2");
    std::vector<std::string> failed, counts;
    // Every ImageLoadFailed event goes to failed, and every other event goes to counts. Each entry
    // is the first argument, then the second after a space when there is one.
    for (const auto& [id, args] : control_.log.events)
        (id == DISPID_ImageLoadFailed ? failed : counts).push_back(args.at(0) + (args.size() > 1 ? " " + args[1] : ""));
    EXPECT_EQ(failed, (std::vector<std::string>{" address", "file:///C:/sea.jpg address", service.Url("missing.jpg") + " download",
                                               service.Url("notes.txt") + " picture"}));
    EXPECT_EQ(counts, (std::vector<std::string>{"1", "2"}));
    CImagePool& pool = control_.host->Pool();
    // Document 1 is hill, 200 wide: failed entries take no slot and the list's order is kept.
    ASSERT_NE(pool.GetDocument(1), nullptr);
    EXPECT_EQ(pool.GetDocument(1)->GetImageWidth(), 200);

    // Simple mode loads its URL when its window is made; a bad one leaves the pool empty.
    for (const auto& [url, count] : {std::pair{service.Url("hill.jpg"), 1}, {service.Url("notes.txt"), 0}}) {
        Control simple;
        ASSERT_NO_FATAL_FAILURE(CreateControl(simple, kServicePage, false));
        ASSERT_EQ(Put(simple.dispatch.Get(), u"Mode", Variant::FromUtf8("Simple")), S_OK);
        ASSERT_EQ(Put(simple.dispatch.Get(), u"URL", Variant::FromUtf8(url)), S_OK);
        // The pool is checked straight after activation with no Pump, so Simple mode's load has to
        // finish while its window is made.
        ASSERT_EQ(simple.site->InPlaceActivate(page_, &kControlRect), S_OK);
        EXPECT_EQ(simple.host->Pool().GetCount(), count) << url;
        if (count) {
            EXPECT_FALSE(simple.host->Pool().Entry(0).thumbnail) << "no thumbnails in Simple mode";
        }
        ReleaseControl(simple);
    }
}

// A loopback server that answers its first request with a header and then a body without end,
// sent in pieces `gap_ms` apart (0: as fast as the connection takes them), until it is stopped
// or, so that a client without a bound still ends, has sent 512 MB.
class EndlessServer {
public:
    // Binds to loopback with port 0 so the system picks a free port, then reads it back with
    // getsockname. If bind, listen or getsockname fails, port_ stays 0 and Url names port 0.
    explicit EndlessServer(int gap_ms) : gap_ms_(gap_ms)
    {
        listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (bind(listener_, reinterpret_cast<sockaddr*>(&address), size) == 0 && listen(listener_, 4) == 0 &&
            getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size) == 0)
            port_ = ntohs(address.sin_port);
        // The serving thread starts only after the listener is set up, and it starts even when
        // setup failed; its accept then fails and it returns.
        thread_ = std::thread([this] { Serve(); });
    }
    // stop_ is set first so a serving loop ends at its next send. Shutting the listener wakes a
    // Serve still blocked in accept when no client came, so the join does not hang. The close
    // comes after the join, so the thread never uses a closed descriptor.
    ~EndlessServer()
    {
        stop_ = true;
        shutdown(listener_, SHUT_RDWR);
        thread_.join();
        close(listener_);
    }
    // The path is irrelevant: Serve answers every request the same way.
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/picture.jpg"; }

private:
    // Serves only the first connection and never reads the request.
    void Serve()
    {
        const int client = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0)
            return;
        // The header has no Content-Length, and with "Connection: close" the body ends only when
        // the socket closes, so the client cannot know the size ahead of time.
        const std::string head = "HTTP/1.1 200 OK\r\nContent-Type: image/jpeg\r\nConnection: close\r\n\r\n";
        // MSG_NOSIGNAL turns a write to a closed peer into an error return instead of a SIGPIPE
        // that would end the test process.
        send(client, head.data(), head.size(), MSG_NOSIGNAL);
        // With a gap, pieces are one byte each; without one they are 64 KiB, filling the
        // connection as fast as it drains.
        const std::string piece(gap_ms_ ? 1 : 64 * 1024, 'x');
        // Stops on stop_, at kMostBytes, or when send fails because the client closed. At 64 KiB a
        // piece, the bound is 8192 sends. At one byte with a gap, the bound is effectively never
        // reached and stop_ or the client ends the loop.
        for (std::size_t sent = 0; !stop_ && sent < kMostBytes && send(client, piece.data(), piece.size(), MSG_NOSIGNAL) > 0;
             sent += piece.size())
            if (gap_ms_)
                std::this_thread::sleep_for(std::chrono::milliseconds(gap_ms_));
        close(client);
    }

    // 512 << 20 is 536,870,912 bytes.
    static constexpr std::size_t kMostBytes = 512u << 20;
    int gap_ms_;
    int listener_ = -1;
    int port_ = 0;
    // Atomic because the destructor writes it on one thread while Serve reads it on another.
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// A page's address whose server sends without end fails as a download once past the picture's
// byte bound, and meanwhile the control answers what is sent to its window within 200 ms.
TEST_F(EditorHost, AnEndlessPictureFailsAtItsBoundAndTheWindowKeepsAnswering)
{
    ASSERT_NO_FATAL_FAILURE(CreateControl(control_));
    // No gap, so bytes arrive as fast as the client reads and the picture's byte bound is reached
    // quickly.
    EndlessServer server(0);
    // Stopped as the call returns: a probe then under way waits for a thread that has left the
    // call and answers nothing until the test's next pump, and does not count.
    testsupport::WindowProber prober(control_.Window());
    Variant success;
    // Timed so a download that never hits its bound fails the 60-second check instead of hanging
    // the suite.
    const auto start = std::chrono::steady_clock::now();
    const HRESULT hr = Call(control_.dispatch.Get(), u"loadURLs", {Variant::FromUtf8(server.Url())}, &success);
    prober.Stop();
    EXPECT_EQ(hr, S_OK);
    // "0" because the only URL failed.
    EXPECT_EQ(Text(success), "0");
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60));
    std::vector<std::string> failed;
    for (const auto& [id, args] : control_.log.events)
        if (id == DISPID_ImageLoadFailed)
            failed.push_back(args.at(0) + (args.size() > 1 ? " " + args[1] : ""));
    // Exactly one failure, and of the download kind.
    EXPECT_EQ(failed, std::vector<std::string>{server.Url() + " download"});
    // At least one probe must have been sent, so zero unanswered probes means something.
    EXPECT_GT(prober.Sent(), 0);
    EXPECT_EQ(prober.Unanswered(), 0) << "of " << prober.Sent() << " probes";
}

// Twelve dropped files: ten are taken and the member hears of the limit once. The control is
// then drawn with the strip full and the current picture dressed up.
TEST_F(EditorHost, DroppedFilesFillThePoolAndTheScreenShowsIt)
{
    ASSERT_NO_FATAL_FAILURE(CreateControl(control_));
    std::vector<std::string> files;
    // Twelve distinct pictures, each with its own seed, two more than the pool takes.
    for (int i = 0; i < 12; i++)
        files.push_back(WritePicture("photo" + std::to_string(i) + ".jpg", 360, 240, i));
    EXPECT_EQ(fw::DropFilesOnWindow(control_.Window(), files, {300, 300}), fw::DROPEFFECT_COPY);
    CImagePool& pool = control_.host->Pool();
    // Only ten are kept, and the limit prompt appears once, not once per extra file.
    EXPECT_EQ(pool.GetCount(), 10);
    EXPECT_EQ(control_.prompts.messages, std::vector<std::string>{"10장 이상의 이미지는 편집할수없습니다"});
    EXPECT_TRUE(pool.IsBatchOpen());

    // Making entry 7 current switches the view to its document, which the next checks confirm.
    pool.SetCurrent(7);
    CImageDocument* doc = pool.GetDocument(7);
    ASSERT_NE(doc, nullptr);
    CEditorView& view = control_.host->View();
    ASSERT_EQ(view.Document(), doc);
    doc->Image().SetFrame(view.Frame(4), true);
    // The paint layer is rebuilt to the framed display's size and picture rectangle after each
    // SetFrame, as the undo test also does.
    doc->Paint().Rebuild(doc->Image().Display().Width(), doc->Image().Display().Height(), doc->Image().PictureRect());
    // The built-in pictures come from the control's module.
    EXPECT_NE(doc->Image().Display().Pixel(12, 12) & 0xFFFFFF, 0xFFFFFFu) << "the frame's corner flowers";
    CharFormat format;
    // Sizes are in twips, 20 per point, so 16 * 20 = 320 gives 16 pt.
    format.twips = 16 * 20;
    format.bold = true;
    format.colour = RGB(255, 255, 255);
    ComponentPtr title = view.InsertTextBox("바닷가에서 보낸 하루", format);
    ASSERT_NE(title, nullptr);
    ComponentPtr sticker = view.InsertSticker("G_CLIPART1", 0);
    ASSERT_NE(sticker, nullptr);
    // A 56×56 square at the canvas's top right.
    sticker->SetRect({300, 30, 356, 86});
    ComponentPtr star = view.InsertSticker("G_CLIPART13", 0);
    ASSERT_NE(star, nullptr);
    star->SetRect({320, 150, 368, 198});
    CharFormat speech;
    speech.twips = 11 * 20;
    speech.colour = RGB(64, 52, 84);
    ComponentPtr balloon = view.InsertBalloon("G_BALLOON1", TAIL_AS_DRAWN, "파도 소리가\n정말 좋았어요!", speech);
    ASSERT_NE(balloon, nullptr);
    balloon->SetRect({90, 120, 243, 203});
    EXPECT_EQ(doc->Components().size(), 4u);
    // Every component is hidden before the capture, so the points checked below show the frame,
    // strip and picture.
    for (const ComponentPtr& c : doc->Components())
        c->Hide();
    Pump();

    desktop::Image image;
    ASSERT_TRUE(desktop::CaptureWindow(page_, &image));
    std::string error;
    // The capture is also written as a PNG to the picture folder for a person to look at; the
    // writer's error text explains a failed write.
    ASSERT_TRUE(::WritePng(testsupport::PictureFolder() + "/qvimgzunt-pool-full.png", image, &error)) << error;
    // The current picture's brackets, a thumbnail, and the picture in the canvas.
    auto at = [&](int x, int y) { return image.pixels[static_cast<std::size_t>(y) * image.width + x] & 0xFFFFFFu; };
    // The point (229, 15) must have this exact colour.
    EXPECT_EQ(at(32 + 2 * 100 - 3, 18 - 3), 0x9354D7u);
    EXPECT_NE(at(32 + 40, 18 + 40), 0xFFFFFFu);
    EXPECT_NE(at(388, 300), 0xFAFAFCu);
    // An unknown clipart name gives no component.
    EXPECT_FALSE(view.InsertSticker("G_CLIPART99", 0));
}

// A container that prints asks the control to draw itself into a context of its own: what it
// gets is the control's current view, at the bounds it gave, scaled when they are smaller.
TEST_F(EditorHost, DrawsItsCurrentViewIntoTheContainersContext)
{
    ASSERT_NO_FATAL_FAILURE(CreateControl(control_));
    const std::vector<std::string> files{WritePicture("sea.jpg", 360, 240, 1), WritePicture("hill.jpg", 360, 240, 5)};
    EXPECT_EQ(fw::DropFilesOnWindow(control_.Window(), files, {300, 300}), fw::DROPEFFECT_COPY);
    CImagePool& pool = control_.host->Pool();
    ASSERT_EQ(pool.GetCount(), 2);
    Pump();
    ComPtr<fw::IViewObject> view;
    ASSERT_EQ(control_.dispatch.As(fw::IID_IViewObject, view), S_OK);

    RECT own{};
    GetWindowRect(control_.Window(), &own);
    // The control's outer size on screen, which the bounds below reuse so scale 1 draws it at its
    // own size.
    const int width = own.right - own.left, height = own.bottom - own.top;
    constexpr int kPage = 1000, kMargin = 40;
    // Untouched paper keeps this fill, so any pixel still holding it was not drawn.
    constexpr std::uint32_t kPaper = 0xFFFF00FFu;
    BITMAPINFO info{};
    // A negative height makes the DIB top-down at 32 bits, so row 0 is the top and paper[y * kPage
    // + x] addresses (x, y).
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), kPage, -kPage, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP page = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_NE(page, nullptr);
    HGDIOBJ old = SelectObject(dc, page);
    auto* paper = static_cast<std::uint32_t*>(bits);
    // Refills the paper before each draw, so nothing from an earlier call survives. The bounds
    // start at the margin and are width/scale_down by height/scale_down: scale 2 gives half of
    // each side.
    auto draw = [&](int scale_down) {
        std::fill(paper, paper + kPage * kPage, kPaper);
        const fw::RECTL bounds{kMargin, kMargin, kMargin + width / scale_down, kMargin + height / scale_down};
        return view->Draw(fw::DVASPECT_CONTENT, -1, nullptr, nullptr, nullptr, dc, &bounds, nullptr, nullptr, 0);
    };
    auto drawn = [&](int x, int y) { return paper[static_cast<size_t>(y) * kPage + x] & 0xFFFFFFu; };
    // Reads the same point from a capture of the page window, offset by where the control sits
    // inside it. On a failed capture it returns a fixed value that matches no masked pixel, so the
    // comparison fails.
    auto screen = [&](int x, int y) {
        desktop::Image image;
        RECT outer{};
        GetWindowRect(page_, &outer);
        if (!desktop::CaptureWindow(page_, &image))
            return 0xDEADBEEFu;
        return image.pixels[static_cast<size_t>(own.top - outer.top + y) * image.width + own.left - outer.left + x] &
               0xFFFFFFu;
    };
    // Points of the control: the picture in the canvas, a thumbnail, a palette tab.
    const POINT points[] = {{388, 317}, {300, 260}, {32 + 40, 18 + 40}, {60, 130}};

    ASSERT_EQ(draw(1), S_OK);
    for (const POINT& p : points)
        EXPECT_EQ(drawn(kMargin + p.x, kMargin + p.y), screen(p.x, p.y)) << p.x << "," << p.y;
    EXPECT_EQ(drawn(kMargin - 1, kMargin + 10), kPaper & 0xFFFFFFu) << "nothing outside the bounds";
    // The bounds' right edge is exclusive, so kMargin + width is the first column past them and
    // must still be paper.
    EXPECT_EQ(drawn(kMargin + width, kMargin + 10), kPaper & 0xFFFFFFu);
    // The canvas colour while the second dropped picture is current, kept to tell it from the
    // first.
    const std::uint32_t hill = drawn(kMargin + 388, kMargin + 317);

    // Another picture made current: the drawing follows the view.
    pool.SetCurrent(0);
    Pump();
    ASSERT_EQ(draw(1), S_OK);
    const std::uint32_t sea = drawn(kMargin + 388, kMargin + 317);
    EXPECT_NE(sea, hill);
    EXPECT_EQ(sea, screen(388, 317));

    // Half the size: the same view shrunk, still within its bounds.
    ASSERT_EQ(draw(2), S_OK);
    // Per-channel tolerance of 24 for the three colour bytes, because shrinking blends
    // neighbouring pixels.
    auto near = [](std::uint32_t a, std::uint32_t b) {
        for (int shift : {0, 8, 16})
            if (std::abs(static_cast<int>(a >> shift & 0xFF) - static_cast<int>(b >> shift & 0xFF)) > 24)
                return false;
        return true;
    };
    // The canvas point halved to (194, 158) must show roughly the sea colour.
    EXPECT_TRUE(near(drawn(kMargin + 388 / 2, kMargin + 317 / 2), sea));
    // One column past half width is outside the halved bounds.
    EXPECT_EQ(drawn(kMargin + width / 2 + 1, kMargin + 10), kPaper & 0xFFFFFFu);

    // What it cannot draw.
    const fw::RECTL empty{10, 10, 10, 10};
    // An empty rectangle, an aspect other than content, and a null context are each refused with a
    // distinct result.
    EXPECT_EQ(view->Draw(fw::DVASPECT_CONTENT, -1, nullptr, nullptr, nullptr, dc, &empty, nullptr, nullptr, 0), E_INVALIDARG);
    const fw::RECTL some{0, 0, 100, 100};
    EXPECT_EQ(view->Draw(4 /* an icon */, -1, nullptr, nullptr, nullptr, dc, &some, nullptr, nullptr, 0),
              static_cast<HRESULT>(0x8004006BL));
    EXPECT_EQ(view->Draw(fw::DVASPECT_CONTENT, -1, nullptr, nullptr, nullptr, nullptr, &some, nullptr, nullptr, 0),
              E_INVALIDARG);
    // The old bitmap is selected back before the DIB is deleted, since GDI must not delete a
    // bitmap still selected into a context.
    SelectObject(dc, old);
    DeleteObject(page);
    DeleteDC(dc);
}

// The model behind the control: each command done on a loaded picture, then all undone, gives
// back the loaded pixels byte for byte.
TEST_F(EditorHost, EveryEditUndoesToTheLoadedPixels)
{
    ASSERT_NO_FATAL_FAILURE(CreateControl(control_));
    ASSERT_EQ(fw::DropFilesOnWindow(control_.Window(), {WritePicture("edit.jpg", 240, 160, 3)}, {300, 300}),
              fw::DROPEFFECT_COPY);
    CImageDocument& doc = *control_.host->Pool().GetDocument(0);
    CEditorView& view = control_.host->View();
    // Snapshots taken right after loading, before any frame or effect, for the final comparison.
    const auto source = PixelsOf(doc.Image().Source()), display = PixelsOf(doc.Image().Display()),
               paint = PixelsOf(doc.Paint().Surface());

    // One 30×30 filled picture serves as both the sticker's image and the balloon's.
    ImageSurface picture;
    picture.CreateFilled(0xFFE06040, 30, 30);
    auto sticker = std::make_shared<CClipart>();
    ASSERT_TRUE(sticker->Create(picture, {10, 10, 40, 40}, 0));
    auto box = std::make_shared<CTextBox>(RECT{60, 40, 213, 123}, CharFormat{}, false);
    box->SetBalloon(std::make_unique<CQvBalloonItem>("G_BALLOON1", TAIL_AS_DRAWN, 255, &picture));
    auto brush = std::make_shared<CBrushMask>();
    // A 5×5 round mask for the painted stroke.
    const char* const round[] = {".###.", "#####", "#####", "#####", ".###."};
    ASSERT_TRUE(brush->LoadRows(round, 5, BRUSH_SOLID));

    // Frame and effects are set directly, outside the command stack, so undo returns to framed and
    // not to loaded. The test restores them by hand at the end.
    doc.Image().SetFrame(view.Frame(4), true);
    doc.Image().SetEffects(EFFECT_SEPIA | EFFECT_SHARPEN);
    const auto framed = PixelsOf(doc.Image().Display());
    doc.Paint().Rebuild(doc.Image().Display().Width(), doc.Image().Display().Height(), doc.Image().PictureRect());
    const auto framed_paint = PixelsOf(doc.Paint().Surface());

    // Eleven commands covering components and whole-picture edits. Box is added and later deleted,
    // so after redo only the sticker remains.
    const std::function<std::unique_ptr<CQvCommand>()> steps[] = {
        [&] { return std::make_unique<CAddComponentCmd>(doc, sticker); },
        [&] { return std::make_unique<CAddComponentCmd>(doc, box); },
        [&] { return std::make_unique<CMoveComponentCmd>(doc, RECT{50, 30, 80, 60}, sticker); },
        [&] { return std::make_unique<CClipartRotateCmd>(sticker, false); },
        [&] { return std::make_unique<CImageMosaicCmd>(doc, RECT{40, 40, 120, 100}); },
        [&] { return std::make_unique<CImageDrillCmd>(doc, RECT{30, 30, 50, 50}); },
        [&] { return std::make_unique<CImageRotateCmd>(doc, true); },
        [&] { return std::make_unique<CImageResizeCmd>(doc, 180, 0, 0); },
        [&] { return std::make_unique<CMoveImageCmd>(doc, 12, 8); },
        [&] { return std::make_unique<CImageClipCmd>(doc, RECT{10, 10, 150, 120}); },
        [&] { return std::make_unique<CDelComponentCmd>(doc, box); },
    };
    for (const auto& make : steps)
        doc.Execute(make());
    // The surface is saved before painting and the command is pushed after it, without Execute.
    // The already painted stroke becomes one undoable entry holding the before and after.
    doc.Paint().SaveSurface();
    const std::vector<POINT> stroke = {{20, 20}, {90, 60}};
    PaintLine(doc, stroke, *brush, RGB(40, 90, 200));
    doc.Commands().Push(std::make_unique<CPaintLineCmd>(doc));
    // The edits must have changed the display, or the undo checks prove nothing.
    EXPECT_NE(PixelsOf(doc.Image().Display()), framed);

    // Twelve undos: the eleven steps plus the paint line, each of which must succeed.
    for (std::size_t i = 0; i < std::size(steps) + 1; i++)
        ASSERT_TRUE(doc.Undo()) << i;
    EXPECT_EQ(PixelsOf(doc.Image().Display()), framed);
    EXPECT_EQ(PixelsOf(doc.Paint().Surface()), framed_paint);
    EXPECT_TRUE(doc.Components().empty());
    for (std::size_t i = 0; i < std::size(steps) + 1; i++)
        ASSERT_TRUE(doc.Redo()) << i;
    // One component after a full redo: the sticker, since the box's add and delete both replay.
    EXPECT_EQ(doc.Components().size(), 1u);
    for (std::size_t i = 0; i < std::size(steps) + 1; i++)
        ASSERT_TRUE(doc.Undo()) << i;
    EXPECT_EQ(PixelsOf(doc.Image().Display()), framed);

    // With no effects and frame 1, the display and paint surface must match the loaded snapshots,
    // and the source must never have changed.
    doc.Image().SetEffects(0);
    doc.Image().SetFrame(view.Frame(1), true);
    doc.Paint().Rebuild(doc.Image().Display().Width(), doc.Image().Display().Height(), doc.Image().PictureRect());
    EXPECT_EQ(PixelsOf(doc.Image().Source()), source);
    EXPECT_EQ(PixelsOf(doc.Image().Display()), display);
    EXPECT_EQ(PixelsOf(doc.Paint().Surface()), paint);
}

// Two editors on one page: each keeps its own pictures and documents, and the one that stays
// goes on working after the other is gone.
TEST_F(EditorHost, TwoEditorsKeepTheirOwnState)
{
    ASSERT_NO_FATAL_FAILURE(CreateControl(control_));
    Control second;
    ASSERT_NO_FATAL_FAILURE(CreateControl(second));
    fw::DropFilesOnWindow(control_.Window(), {WritePicture("one.jpg", 120, 80, 4)}, {300, 300});
    fw::DropFilesOnWindow(second.Window(), {WritePicture("two.jpg", 100, 90, 5), WritePicture("three.jpg", 90, 100, 6)},
                          {300, 300});
    EXPECT_EQ(control_.host->Pool().GetCount(), 1);
    EXPECT_EQ(second.host->Pool().GetCount(), 2);
    EXPECT_NE(control_.host->View().Document(), second.host->View().Document());
    // The second control is released before the first is used, so the check runs on the survivor
    // alone.
    ReleaseControl(second);
    CImageDocument& doc = *control_.host->Pool().GetDocument(0);
    doc.Execute(std::make_unique<CImageRotateCmd>(doc, true));
    // Rotating 120×80 makes the width 80.
    EXPECT_EQ(doc.GetImageWidth(), 80);
    EXPECT_TRUE(doc.Undo());
    // Pumps any messages left from the release through the remaining control.
    Pump();
}

// The editor on its page, with a picture in it, against a second process that sends and posts
// every message number below 0x2000 to one window of each class and title: the editor keeps its
// picture and its windows, asked the member nothing and told the page nothing.
TEST_F(EditorHost, EveryMessageNumberFromAnotherProcessLeavesTheEditorRunningAndUnchanged)
{
    ASSERT_NO_FATAL_FAILURE(CreateControl(control_));
    fw::DropFilesOnWindow(control_.Window(), {WritePicture("flooded.jpg", 120, 80, 4)}, {300, 300});
    ASSERT_EQ(control_.host->Pool().GetCount(), 1);
    Pump();
    // Snapshots this process's windows once they have been settled for up to 10 seconds, as the
    // baseline for every change below.
    const auto before = testsupport::SettledWindowStates(getpid(), std::chrono::seconds(10));
    // Counts taken before the flood, so any event or prompt it causes shows as a difference.
    const auto events = control_.log.events.size();
    const auto prompts = control_.prompts.messages.size();

    // An empty result means the flood ran to completion within 600 seconds.
    EXPECT_EQ(testsupport::FloodEachKindOfWindow(HOSTILE_FLOOD, before, std::chrono::seconds(600)), "");
    Pump();

    EXPECT_EQ(control_.host->Pool().GetCount(), 1);
    CImageDocument& doc = *control_.host->Pool().GetDocument(0);
    EXPECT_EQ(doc.GetImageWidth(), 120);
    EXPECT_EQ(doc.GetImageHeight(), 80);
    EXPECT_EQ(control_.log.events.size(), events);
    EXPECT_EQ(control_.prompts.messages.size(), prompts);
    // Each window difference from the baseline is reported as its own failure.
    for (const std::string& change : testsupport::WindowChanges(before, testsupport::WindowStates(getpid())))
        ADD_FAILURE() << change;
}

} // namespace
} // namespace editor_test

namespace editor_test {
namespace {
using namespace win;

TEST_F(EditorFixture, TheMergedSheetLaysThePicturesDownADiagonal)
{
    ASSERT_NO_FATAL_FAILURE(CreateControl(control_));
    fw::DropFilesOnWindow(control_.Window(), {WritePicture("solo.jpg", 420, 280, 7)}, {300, 300});
    CImagePool& pool = control_.host->Pool();
    // With one picture, the merged sheet puts it at the origin and keeps its 420 width.
    control_.host->SetMergedView(true);
    EXPECT_EQ(pool.GetDocument(0)->Origin(), POINT({0, 0}));
    EXPECT_EQ(pool.GetDocument(0)->GetImageWidth(), 420) << "one picture is not narrowed";
    control_.host->SetMergedView(false);

    // The pool is now solo 420×280, a 420×280 and b 200×150.
    fw::DropFilesOnWindow(control_.Window(), {WritePicture("a.jpg", 420, 280, 8), WritePicture("b.jpg", 200, 150, 9)},
                          {300, 300});
    // Cleared so that only events from the merge are counted.
    control_.log.events.clear();
    control_.host->SetMergedView(true);
    // Origins step by (145, 72) then (145, 73), and a is narrowed from 420 to 300 while b keeps
    // 200.
    const POINT expected[] = {{0, 0}, {145, 72}, {290, 145}};
    for (int i = 0; i < 3; i++)
        EXPECT_EQ(pool.GetDocument(i)->Origin(), expected[i]) << i;
    EXPECT_EQ(pool.GetDocument(1)->GetImageWidth(), 300);
    EXPECT_EQ(pool.GetDocument(2)->GetImageWidth(), 200);
    Variant count;
    Call(control_.dispatch.Get(), u"countImage", {}, &count);
    // While merged, countImage reports 1, and exactly one event carries "1".
    EXPECT_EQ(Text(count), "1");
    ASSERT_EQ(control_.log.events.size(), 1u);
    EXPECT_EQ(control_.log.events[0].second, std::vector<std::string>{"1"});

    control_.host->SetMergedView(false);
    Call(control_.dispatch.Get(), u"countImage", {}, &count);
    EXPECT_EQ(Text(count), "3");
    // Unmerging puts the origin back but keeps the narrowing until it is undone, giving 420 again.
    EXPECT_EQ(pool.GetDocument(1)->Origin(), POINT({0, 0}));
    ASSERT_TRUE(pool.GetDocument(1)->Undo()) << "the narrowing is an edit of its own";
    EXPECT_EQ(pool.GetDocument(1)->GetImageWidth(), 420);
}

// The size bound is the canvas's from the window's creation: 580 when made in Flash mode, 1024
// otherwise, whatever mode the page sets later.
TEST_F(EditorFixture, TheCanvasKeepsTheSizeBoundItWasMadeWith)
{
    // 1600×1200, so the height is the shorter side the bound limits.
    const std::string photo = WritePicture("wide.jpg", 1600, 1200, 4);
    const struct {
        const char* made_in;
        const char* later;
        int shorter_side;
    } cases[] = {{"", "Flash", 1024}, {"Flash", "", 580}, {"Simple", "Flash", 1024}};
    for (const auto& c : cases) {
        Control control;
        ASSERT_NO_FATAL_FAILURE(CreateControl(control, kServicePage, false));
        ASSERT_EQ(Put(control.dispatch.Get(), u"Mode", Variant::FromUtf8(c.made_in)), S_OK);
        ASSERT_EQ(control.site->InPlaceActivate(page_, &kControlRect), S_OK);
        ASSERT_EQ(Put(control.dispatch.Get(), u"Mode", Variant::FromUtf8(c.later)), S_OK);
        // Added straight through the pool, not by a drop.
        ASSERT_EQ(control.host->Pool().AddPicture(photo), CImagePool::ADD_OK);
        CImageDocument* doc = control.host->Pool().GetDocument(0);
        ASSERT_NE(doc, nullptr);
        EXPECT_EQ(doc->Image().Source().Height(), c.shorter_side) << c.made_in << " then " << c.later;
        ReleaseControl(control);
    }
}

TEST_F(EditorFixture, ModesChangeWhatIsCountedAndWhatDeleteDoes)
{
    ASSERT_NO_FATAL_FAILURE(CreateControl(control_, kServicePage, false));
    ASSERT_EQ(Put(control_.dispatch.Get(), u"Mode", Variant::FromUtf8("Direct")), S_OK);
    ASSERT_EQ(control_.site->InPlaceActivate(page_, &kControlRect), S_OK);
    // 0x2E is the Delete key. With an empty pool it asks nothing.
    SendMessage(control_.Window(), WM_KEYDOWN, 0x2E, 0);
    EXPECT_TRUE(control_.prompts.messages.empty()) << "no question with an empty pool";
    fw::DropFilesOnWindow(control_.Window(),
                          {WritePicture("d1.jpg", 90, 60, 1), WritePicture("d2.jpg", 90, 60, 2), WritePicture("d3.jpg", 90, 60, 3)},
                          {300, 300});
    // Direct mode pools pictures without making documents.
    EXPECT_EQ(control_.host->Pool().GetDocument(0), nullptr) << "no documents in Direct mode";
    SendMessage(control_.Window(), WM_KEYDOWN, 0x2E, 0);
    EXPECT_EQ(control_.prompts.messages, std::vector<std::string>{"이미지를 삭제하시겠습니까?"});
    // After the prompt the delete goes ahead, taking three pictures to two.
    EXPECT_EQ(control_.host->Pool().GetCount(), 2);

    // Only "Flash" spelled exactly counts 1; "flash" and "Simple" count the two pooled pictures.
    const std::pair<const char*, const char*> counts[] = {{"Flash", "1"}, {"flash", "2"}, {"Simple", "2"}};
    for (const auto& [mode, count] : counts) {
        ASSERT_EQ(Put(control_.dispatch.Get(), u"Mode", Variant::FromUtf8(mode)), S_OK);
        Variant result;
        Call(control_.dispatch.Get(), u"countImage", {}, &result);
        EXPECT_EQ(Text(result), count) << mode;
    }
}

} // namespace
} // namespace editor_test
