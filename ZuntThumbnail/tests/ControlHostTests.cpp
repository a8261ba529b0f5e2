// The control shown in a window of the page, driven by name through IDispatch, and uploading to
// the service stand-in's own process. The events arrive through the control's window, on the
// page's thread, in the order the worker posted them.

#include "ControlFixture.h"

#include <ZuntThumbnail/CZuntThumbnailCtrl.h>
#include <ZuntThumbnail/MultipartForm.h>
#include <ZuntThumbnail/UploadCodes.h>
#include <ZuntThumbnail/ZuntThumbnailIds.h>

#include <platform/com/Com.h>
#include <platform/com/ConnectionPoint.h>
#include <platform/framework/OleControl.h>
#include <platform/framework/OlePropertyPage.h>
#include <platform/user/User.h>
#include <platform/user/WindowSurface.h>
#include <tests/support/HostileMessages.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>

namespace zunt {
namespace {
using namespace win;
using testing::Call;
using testing::Hex;
using testing::kControlRect;
using testing::kPagePixel;
using testing::kServicePage;
using testing::Put;
using testing::Text;

// Colours of the face, as res/draw_face.py draws them.
constexpr std::uint32_t kFaceFramePixel = 0xFF3A6EA5u;
constexpr std::uint32_t kFaceSunPixel = 0xFFFAC43Cu;

class ControlHost : public testing::ControlFixture {
protected:
    ControlHost() : ControlFixture(testing::Siting::InWindow) {}

    // Checks that the events came on this thread, progress in order, and the completion last.
    void ExpectEventsInOrder(size_t files, const std::string& last_file)
    {
        const auto me = std::this_thread::get_id();
        long index = 1;
        long sent = 0;
        for (size_t i = 0; i < log_.events.size(); ++i) {
            const auto& e = log_.events[i];
            EXPECT_EQ(e.thread, me) << "event " << i;
            if (i + 1 == log_.events.size()) {
                EXPECT_EQ(e.id, DISPID_OnUploadCompleted);
                break;
            }
            ASSERT_EQ(e.id, DISPID_OnUploading) << "event " << i;
            long at = std::stol(e.args.at(4)), now = std::stol(e.args.at(2));
            EXPECT_TRUE(at > index || (at == index && now >= sent)) << "event " << i;
            index = at;
            sent = now;
            EXPECT_EQ(e.args.at(5), std::to_string(files));
        }
        ASSERT_GE(log_.events.size(), 2u);
        const auto& last = log_.events[log_.events.size() - 2];
        EXPECT_EQ(last.args.at(0), last_file);
        EXPECT_EQ(last.args.at(2), last.args.at(1)) << "the last file was sent whole";
    }
};

std::uint32_t At(const desktop::Image& image, int x, int y)
{
    return image.pixels[static_cast<size_t>(y) * image.width + x];
}

TEST_F(ControlHost, TheFaceIsDrawnCentredAndTheRestLeftToThePage)
{
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessage(&msg);
    desktop::Image image;
    ASSERT_TRUE(desktop::CaptureWindow(page_, &image));
    // 280 x 240 at (10, 10): the 179 x 175 face starts at (60, 42).
    EXPECT_EQ(At(image, 60, 42), kFaceFramePixel);
    EXPECT_EQ(At(image, 60 + 178, 42 + 174), kFaceFramePixel);
    EXPECT_EQ(At(image, 60 + 108, 42 + 64), kFaceSunPixel);
    EXPECT_EQ(At(image, 59, 42), kPagePixel);
    EXPECT_EQ(At(image, 60, 41), kPagePixel);
    EXPECT_EQ(At(image, 60 + 179, 100), kPagePixel);
    EXPECT_EQ(At(image, 5, 5), kPagePixel);
}

TEST_F(ControlHost, APageUploadsDroppedFilesAndFieldsToTheService)
{
    testing::ServiceProcess service;
    ASSERT_TRUE(service.Started());
    std::string photo_bytes(20000, 'j');
    std::string scan_bytes;
    for (int i = 0; i < 9000; ++i)
        scan_bytes += static_cast<char>(i * 7 % 256);
    std::string photo = prefix_.WriteFile("photo.jpg", photo_bytes);
    std::string scan = prefix_.WriteFile("scan.PNG", scan_bytes);
    std::string notes = prefix_.WriteFile("notes.txt", "not a picture");
    auto boxes = DropAnsweringBoxes({photo, notes, scan});
    EXPECT_EQ(host_->RefusedDrops(), 1);
    ASSERT_EQ(boxes.size(), 1u) << "one box for the refused file";
    EXPECT_EQ(boxes[0].text, kDropRefusedMessage);
    EXPECT_EQ(boxes[0].caption, kDropRefusedCaption);
    EXPECT_EQ(boxes[0].owner, page_) << "the page's window waits for the box";
    ASSERT_EQ(log_.events.size(), 2u);
    EXPECT_EQ(log_.events[0].args, std::vector<std::string>{photo});
    EXPECT_EQ(log_.events[1].args, std::vector<std::string>{scan});
    log_.events.clear();

    Variant result;
    ASSERT_EQ(Call(control_.Get(), u"AddUploadFile", {Variant(u"photo"), Variant::FromUtf8(photo)}, &result), S_OK);
    EXPECT_EQ(result.lVal, 1);
    ASSERT_EQ(Call(control_.Get(), u"addUploadFile", {Variant(u"scan"), Variant::FromUtf8(scan)}, &result), S_OK);
    EXPECT_EQ(result.lVal, 1);
    ASSERT_EQ(Call(control_.Get(), u"AddUploadFile", {Variant(u"notes"), Variant::FromUtf8(notes)}, &result), S_OK);
    EXPECT_EQ(result.lVal, -1) << "a refused drop is not an offered file";
    ASSERT_EQ(Call(control_.Get(), u"AddFormVariable", {Variant(u"title"), Variant(u"여름 바다")}), S_OK);
    ASSERT_EQ(Call(control_.Get(), u"ADDFORMVARIABLE", {Variant(u"memo"), Variant(u"one\r\ntwo \"three\"")}), S_OK);
    ASSERT_EQ(Put(control_.Get(), u"Action", Variant::FromUtf8(service.UploadUrl())), S_OK);
    ASSERT_EQ(Put(control_.Get(), u"Cookie", Variant(u"member=9; lang=ko")), S_OK);
    EXPECT_EQ(nlohmann::json::parse(service.Get("/upload/received")).size(), 0u) << "nothing is sent before Submit";

    ASSERT_EQ(Call(control_.Get(), u"Submit", {}), S_OK);
    ASSERT_NO_FATAL_FAILURE(PumpUntilCompleted());
    ExpectEventsInOrder(2, scan);
    const auto& done = log_.events.back();
    EXPECT_EQ(done.args.at(0), "0");
    EXPECT_EQ(done.args.at(1).rfind("HTTP/1.1 200 OK\r\n", 0), 0u);
    EXPECT_EQ(done.args.at(2), "received 4 parts\n");

    auto records = nlohmann::json::parse(service.Get("/upload/received"));
    ASSERT_EQ(records.size(), 1u);
    const auto& r = records[0];
    EXPECT_EQ(r["cookie"], "member=9; lang=ko");
    EXPECT_TRUE(r["complete"].get<bool>());
    struct Expected {
        const char* name;
        const char* filename;
        std::string content;
    };
    const Expected parts[] = {
        {"title", "", "여름 바다"},
        {"memo", "", "one\r\ntwo \"three\""},
        {"photo", "photo.jpg", photo_bytes},
        {"scan", "scan.PNG", scan_bytes},
    };
    ASSERT_EQ(r["parts"].size(), std::size(parts));
    for (size_t i = 0; i < std::size(parts); ++i) {
        const auto& got = r["parts"][i];
        EXPECT_EQ(got["name"], parts[i].name) << i;
        EXPECT_EQ(got["filename"], parts[i].filename) << i;
        EXPECT_EQ(got["content_hex"], Hex(parts[i].content)) << i;
    }
}

// The box comes once per drop that held a refused file, after the accepted files' events.
TEST_F(ControlHost, ADropTellsTheMemberOnceWhenItHeldARefusedFile)
{
    struct Case {
        const char* name;
        std::vector<std::pair<const char*, size_t>> files; // name and size
        size_t events;
        size_t boxes;
    };
    const Case cases[] = {
        {"pictures only", {{"a.jpg", 10}, {"b.JPEG", 512000}}, 2, 0},
        {"nothing it takes", {{"c.txt", 10}, {"d.gif", 0}}, 0, 1},
        {"one too large among pictures", {{"e.png", 10}, {"f.PNG", 512001}, {"g.bmp", 10}}, 2, 1},
    };
    for (const Case& c : cases) {
        std::vector<std::string> paths;
        for (const auto& [name, size] : c.files)
            paths.push_back(prefix_.WriteFile(name, std::string(size, 'x')));
        log_.events.clear();
        auto boxes = DropAnsweringBoxes(paths);
        EXPECT_EQ(log_.events.size(), c.events) << c.name;
        ASSERT_EQ(boxes.size(), c.boxes) << c.name;
        if (!boxes.empty()) {
            EXPECT_EQ(boxes[0].text, kDropRefusedMessage) << c.name;
        }
    }
}

TEST_F(ControlHost, AnIndependentParserReadsWhatThePageSent)
{
    testing::ScriptedServer server("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok");
    std::string bytes = std::string("\r\n--") + kFixedBoundary + std::string("\r\n\0tail", 7);
    std::string picture = prefix_.WriteFile("snap shot.gif", bytes);
    Drop({picture});
    ASSERT_EQ(Call(control_.Get(), u"AddUploadFile", {Variant(u"pic"), Variant::FromUtf8(picture)}), S_OK);
    ASSERT_EQ(Call(control_.Get(), u"AddFormVariable", {Variant(u"이름"), Variant(u"값")}), S_OK);
    ASSERT_EQ(Put(control_.Get(), u"Action",
                  Variant::FromUtf8("http://127.0.0.1:" + std::to_string(server.Port()) + "/photo/up")),
              S_OK);
    log_.events.clear();
    ASSERT_EQ(Call(control_.Get(), u"Submit", {}), S_OK);
    ASSERT_NO_FATAL_FAILURE(PumpUntilCompleted());
    ExpectEventsInOrder(1, picture);
    EXPECT_EQ(log_.events.back().args.at(2), "ok");

    ASSERT_TRUE(server.WaitAnswered(1));
    std::string request = server.Received();
    EXPECT_EQ(request.rfind("POST /photo/up HTTP/1.1\r\n", 0), 0u);
    auto lines = testing::ParseWithWerkzeug(request, prefix_.Dir());
    std::vector<std::string> expected = {
        "field " + Hex("이름") + " " + Hex("값"),
        "file " + Hex("pic") + " " + Hex("snap shot.gif") + " " + Hex(bytes),
    };
    EXPECT_EQ(lines, expected);
}

// The completion codes come through the window too, with empty headers and body.
TEST_F(ControlHost, FailuresReachThePageThroughTheWindow)
{
    const testing::RefusingPort refusing;
    const int closed_port = refusing.Port();
    testing::ScriptedServer server("HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n");
    std::string up = "http://127.0.0.1:" + std::to_string(server.Port()) + "/u";
    std::string picture = prefix_.WriteFile("gone.png", "png");
    Drop({picture});
    struct Case {
        const char* name;
        std::string action;
        bool file_removed;
        UploadCode code;
    };
    const Case cases[] = {
        {"empty Action", "", false, kUploadNoScheme},
        {"no host", "http://", false, kUploadNoHost},
        {"nobody listening", "http://127.0.0.1:" + std::to_string(closed_port) + "/u", false, kUploadConnectFailed},
        {"file removed before its turn", up, true, kUploadFileOpenFailed},
    };
    ASSERT_EQ(Call(control_.Get(), u"AddUploadFile", {Variant(u"f"), Variant::FromUtf8(picture)}), S_OK);
    for (const Case& c : cases) {
        if (c.file_removed)
            std::filesystem::remove(prefix_.LinuxPath("gone.png"));
        ASSERT_EQ(Put(control_.Get(), u"Action", Variant::FromUtf8(c.action)), S_OK);
        log_.events.clear();
        ASSERT_EQ(Call(control_.Get(), u"Submit", {}), S_OK);
        ASSERT_NO_FATAL_FAILURE(PumpUntilCompleted()) << c.name;
        const auto& done = log_.events.back();
        EXPECT_EQ(done.thread, std::this_thread::get_id()) << c.name;
        EXPECT_EQ(done.args, (std::vector<std::string>{std::to_string(c.code), "", ""})) << c.name;
    }
}

TEST_F(ControlHost, TheWorkersNoticesFromAnotherProcessTellThePageNothing)
{
    const std::string window = std::to_string(reinterpret_cast<uintptr_t>(ControlWindow()));
    log_.events.clear();
    EXPECT_EQ(testsupport::DeliverFromDesktopTool(DESKTOP_TOOL, window,
                                                  {{"0x8002", false}, {"0x8002", true}, {"0x8003", false}, {"0x8003", true}},
                                                  2),
              "");
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessage(&msg);
    EXPECT_TRUE(log_.events.empty()) << log_.events.size() << " events, the first " << log_.events[0].id;
}

// A page that submits again, or goes, while the server is slow to answer is not held up by it:
// each stop drops the connection at once.
TEST_F(ControlHost, AStopOrTheControlsEndCutsTheWaitForTheAnswer)
{
    using testing::kPromptlyMs;
    using testing::MillisecondsOf;
    testing::ScriptedServer server(testing::SlowHead(), 0, testing::kDripMs);
    ASSERT_EQ(
        Put(control_.Get(), u"Action", Variant::FromUtf8("http://127.0.0.1:" + std::to_string(server.Port()) + "/u")),
        S_OK);
    ASSERT_EQ(Call(control_.Get(), u"Submit", {}), S_OK);
    ASSERT_TRUE(server.WaitAnswered(1));
    EXPECT_LT(MillisecondsOf([&] { EXPECT_EQ(Call(control_.Get(), u"Submit", {}), S_OK); }), kPromptlyMs)
        << "a new Submit";
    EXPECT_TRUE(server.WaitLeftDuringReply(1, kPromptlyMs));
    ASSERT_TRUE(server.WaitAnswered(2));
    EXPECT_LT(MillisecondsOf([&] { ReleaseControl(); }), kPromptlyMs) << "the control's end";
    EXPECT_TRUE(server.WaitLeftDuringReply(2, kPromptlyMs));
}

TEST_F(ControlHost, SavedStateKeepsTheVersionAndSizeButNotActionOrCookie)
{
    ComPtr<fw::IPersistPropertyBag> persist;
    ASSERT_EQ(control_.As(fw::IID_IPersistPropertyBag, persist), S_OK);
    ASSERT_EQ(persist->InitNew(), S_OK);
    EXPECT_EQ(site_->IsDirty(), S_FALSE);
    ASSERT_EQ(Put(control_.Get(), u"Action", Variant(u"http://up.zunt.com/u")), S_OK);
    ASSERT_EQ(Put(control_.Get(), u"Cookie", Variant(u"member=9")), S_OK);
    EXPECT_EQ(site_->IsDirty(), S_OK) << "writing a property marks the control modified";

    fw::PropertyBag bag;
    ASSERT_EQ(persist->Save(&bag, TRUE, TRUE), S_OK);
    EXPECT_EQ(site_->IsDirty(), S_FALSE);
    EXPECT_EQ(bag.Names(), (std::vector<std::u16string>{u"_Version", u"_ExtentX", u"_ExtentY"}));
    Variant version, width;
    ASSERT_EQ(bag.Read(u"_Version", &version, nullptr), S_OK);
    EXPECT_EQ(version.lVal, static_cast<LONG>(kPropertyMapVersion));
    ASSERT_EQ(bag.Read(u"_ExtentX", &width, nullptr), S_OK);
    EXPECT_EQ(width.lVal, kControlRect.right - kControlRect.left);

    ComPtr<IDispatch> fresh;
    ASSERT_EQ(CoCreateInstance(CLSID_ZuntThumbnail, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch, fresh.PutVoid()),
              S_OK);
    ComPtr<IZuntThumbnailHost> fresh_host;
    ASSERT_EQ(fresh.As(IID_IZuntThumbnailHost, fresh_host), S_OK);
    fresh_host->SetPageUrl(kServicePage);
    ComPtr<fw::IPersistPropertyBag> fresh_persist;
    ASSERT_EQ(fresh.As(fw::IID_IPersistPropertyBag, fresh_persist), S_OK);
    ASSERT_EQ(fresh_persist->Load(&bag, nullptr), S_OK);
    Variant action, cookie;
    ASSERT_EQ(Call(fresh.Get(), u"Action", {}, &action), S_OK);
    ASSERT_EQ(Call(fresh.Get(), u"Cookie", {}, &cookie), S_OK);
    EXPECT_EQ(Text(action), "");
    EXPECT_EQ(Text(cookie), "");
    CLSID clsid{};
    ASSERT_EQ(fresh_persist->GetClassID(&clsid), S_OK);
    EXPECT_EQ(clsid, CLSID_ZuntThumbnail);
}

// The properties verb's page, served by the library's class object like the control.
TEST_F(ControlHost, ThePropertyPageIsServedAndShownBesideTheControl)
{
    ComPtr<fw::IPropertyPageWindow> page;
    ASSERT_EQ(CoCreateInstance(CLSID_ZuntThumbnailPropPage, nullptr, CLSCTX_INPROC_SERVER, fw::IID_IPropertyPageWindow,
                               page.PutVoid()),
              S_OK);
    BSTR title = nullptr;
    SIZE size{};
    ASSERT_EQ(page->GetPageInfo(&title, &size), S_OK);
    EXPECT_EQ(std::u16string(title), u"일반");
    SysFreeString(title);
    EXPECT_EQ(size, (SIZE{375, 100}));
    IUnknown* objects[] = {control_.Get()};
    ASSERT_EQ(page->SetObjects(1, objects), S_OK);
    RECT rect{0, 0, size.cx, size.cy};
    ASSERT_EQ(page->Activate(page_, &rect), S_OK);
    EXPECT_EQ(page->IsPageDirty(), S_FALSE);
    ASSERT_EQ(page->Apply(), S_OK);
    ASSERT_EQ(page->Deactivate(), S_OK);
    ASSERT_EQ(page->SetObjects(0, nullptr), S_OK);
}

} // namespace
} // namespace zunt
