#include "PageScript.h"
#include "TestServers.h"

#include <ZuntThumbnail/CZuntThumbnailCtrl.h>
#include <ZuntThumbnail/ZuntThumbnailIds.h>

#include <platform/com/Com.h>
#include <platform/com/ComponentCategories.h>
#include <platform/com/ConnectionPoint.h>
#include <platform/kernel/Module.h>
#include <platform/registry/Registry.h>

#include <gtest/gtest.h>

#include <filesystem>

namespace zunt {
namespace {
using namespace win;

const char* const kInstalledDll = "C:\\Program Files\\Zunt\\ZuntThumbnail.dll";
const char* const kServicePage = "http://www.zunt.com/photo/upload.do";

using testing::Call;
using testing::EventLog;
using testing::Put;
using testing::Text;

class InstalledControl : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::filesystem::create_directories(prefix_.Dir() + "/drive_c/Program Files/Zunt");
        std::filesystem::copy_file(ZUNT_THUMBNAIL_DLL, prefix_.Dir() + "/drive_c/Program Files/Zunt/ZuntThumbnail.dll");
        ASSERT_EQ(CoInitialize(nullptr), S_OK);
    }
    void TearDown() override
    {
        CoFreeUnusedLibraries();
        CoUninitialize();
    }

    HRESULT Entry(const char* name)
    {
        HMODULE module = LoadLibrary(kInstalledDll);
        auto entry = module ? reinterpret_cast<DllRegisterServerProc>(GetProcAddress(module, name)) : nullptr;
        HRESULT hr = entry ? entry() : E_FAIL;
        if (module)
            FreeLibrary(module);
        return hr;
    }

    // Creates the control by ProgID, sited on a page of the service, with the events advised.
    void Create(ComPtr<IDispatch>& control, ComPtr<IZuntThumbnailHost>& host, EventLog& log, DWORD& cookie)
    {
        CLSID clsid{};
        std::u16string prog_id = ToUtf16Lossy(kControlProgId);
        ASSERT_EQ(CLSIDFromProgID(prog_id.c_str(), &clsid), S_OK);
        ASSERT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch, control.PutVoid()), S_OK);
        ASSERT_EQ(control.As(IID_IZuntThumbnailHost, host), S_OK);
        host->SetPageUrl(kServicePage);
        ComPtr<IConnectionPointContainer> container;
        ASSERT_EQ(control.As(IID_IConnectionPointContainer, container), S_OK);
        ComPtr<IConnectionPoint> point;
        ASSERT_EQ(container->FindConnectionPoint(DIID__DZuntThumbnailEvents, point.Put()), S_OK);
        ASSERT_EQ(point->Advise(&log, &cookie), S_OK);
        point_ = point;
    }

    // Runs the page thread's message loop until OnUploadCompleted has fired.
    void PumpUntilCompleted(IZuntThumbnailHost* host, EventLog& log)
    {
        auto completed = [&] {
            for (const auto& e : log.events)
                if (e.id == DISPID_OnUploadCompleted)
                    return true;
            return false;
        };
        for (int rounds = 0; !completed() && rounds < 600; ++rounds)
            host->PumpMessages(100);
    }

    void Unadvise(DWORD cookie)
    {
        point_->Unadvise(cookie);
        point_.Reset();
    }

    testing::TempPrefix prefix_;
    ComPtr<IConnectionPoint> point_;
};

TEST_F(InstalledControl, RegistrationWritesTheClassesAndCategoriesOnce)
{
    ASSERT_EQ(Entry("DllRegisterServer"), S_OK);
    ASSERT_EQ(Entry("DllRegisterServer"), S_OK);
    std::string key = "CLSID\\" + GuidToString(CLSID_ZuntThumbnail);
    char text[MAX_PATH] = {};
    DWORD size = sizeof text;
    ASSERT_EQ(SHGetValue(HKEY_CLASSES_ROOT, (key + "\\InprocServer32").c_str(), "", nullptr, text, &size), ERROR_SUCCESS);
    EXPECT_STREQ(text, kInstalledDll);
    size = sizeof text;
    ASSERT_EQ(SHGetValue(HKEY_CLASSES_ROOT, (key + "\\MiscStatus\\1").c_str(), "", nullptr, text, &size), ERROR_SUCCESS);
    EXPECT_STREQ(text, "131473");
    EXPECT_TRUE(IsClassOfCategory(CLSID_ZuntThumbnail, CATID_SafeForScripting));
    EXPECT_TRUE(IsClassOfCategory(CLSID_ZuntThumbnail, CATID_SafeForInitializing));
    HKEY categories = nullptr;
    ASSERT_EQ(RegOpenKeyEx(HKEY_CLASSES_ROOT, (key + "\\Implemented Categories").c_str(), 0, KEY_READ, &categories),
              ERROR_SUCCESS);
    DWORD sub_keys = 0;
    RegQueryInfoKey(categories, nullptr, nullptr, nullptr, &sub_keys, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                    nullptr);
    RegCloseKey(categories);
    EXPECT_EQ(sub_keys, 2u);

    ASSERT_EQ(Entry("DllUnregisterServer"), S_OK);
    HKEY gone = nullptr;
    EXPECT_NE(RegOpenKeyEx(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_READ, &gone), ERROR_SUCCESS);
    EXPECT_NE(RegOpenKeyEx(HKEY_CLASSES_ROOT, kControlProgId, 0, KEY_READ, &gone), ERROR_SUCCESS);
    std::string category = "Component Categories\\" + GuidToString(CATID_SafeForScripting);
    size = sizeof text;
    ASSERT_EQ(SHGetValue(HKEY_CLASSES_ROOT, category.c_str(), "409", nullptr, text, &size), ERROR_SUCCESS);
    EXPECT_STREQ(text, "Controls that are safely scriptable");
}

TEST_F(InstalledControl, APageUploadsFilesAndFieldsThroughDispatch)
{
    ASSERT_EQ(Entry("DllRegisterServer"), S_OK);
    testing::ReceiverServer server;
    ComPtr<IDispatch> control;
    ComPtr<IZuntThumbnailHost> host;
    EventLog log;
    DWORD cookie = 0;
    ASSERT_NO_FATAL_FAILURE(Create(control, host, log, cookie));

    std::string picture = prefix_.WriteFile("photo.jpg", std::string(20000, 'j'));
    Variant result;
    // Script names a file the member never offered: it is not taken.
    ASSERT_EQ(Call(control.Get(), u"AddUploadFile", {Variant(u"photo"), Variant::FromUtf8(picture)}, &result), S_OK);
    EXPECT_EQ(result.lVal, -1);
    host->NoteChosenFile(picture);
    ASSERT_EQ(Call(control.Get(), u"addUploadFile", {Variant(u"photo"), Variant::FromUtf8(picture)}, &result), S_OK);
    EXPECT_EQ(result.lVal, 1);
    ASSERT_EQ(Call(control.Get(), u"AddFormVariable", {Variant(u"title"), Variant(u"여름")}), S_OK);
    ASSERT_EQ(Put(control.Get(), u"Action", Variant::FromUtf8(server.Url())), S_OK);
    ASSERT_EQ(Put(control.Get(), u"cookie", Variant(u"member=9")), S_OK);
    EXPECT_EQ(Put(control.Get(), u"Cookie", Variant(u"a=1\r\nX: y")), E_INVALIDARG);
    ASSERT_EQ(DispatchByName(control.Get(), u"Cookie", DISPATCH_PROPERTYGET, nullptr, 0, &result), S_OK);
    EXPECT_EQ(Text(result), "member=9");
    EXPECT_TRUE(host->IsModified());
    EXPECT_EQ(server.Log().Count(), 0u) << "nothing is sent before Submit";

    ASSERT_EQ(Call(control.Get(), u"Submit", {}), S_OK);
    PumpUntilCompleted(host.Get(), log);

    ASSERT_GE(log.events.size(), 2u);
    const auto& done = log.events.back();
    EXPECT_EQ(done.id, DISPID_OnUploadCompleted);
    EXPECT_EQ(done.args.at(0), "0");
    EXPECT_EQ(done.args.at(2), "received 2 parts\n");
    long last_sent = 0;
    for (size_t i = 0; i + 1 < log.events.size(); ++i) {
        const auto& e = log.events[i];
        ASSERT_EQ(e.id, DISPID_OnUploading);
        EXPECT_EQ(e.args.at(0), picture);
        EXPECT_EQ(e.args.at(1), "20000");
        long sent = std::stol(e.args.at(2));
        EXPECT_GE(sent, last_sent) << "progress only grows";
        last_sent = sent;
        EXPECT_EQ(e.args.at(4), "1");
        EXPECT_EQ(e.args.at(5), "1");
    }
    auto records = server.Log().Records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].cookie, "member=9");
    ASSERT_EQ(records[0].parts.size(), 2u);
    EXPECT_EQ(records[0].parts[0].content, "여름");
    EXPECT_EQ(records[0].parts[1].content, std::string(20000, 'j'));

    // An emptied Cookie sends no cookie line with the next upload.
    ASSERT_EQ(Put(control.Get(), u"Cookie", Variant(u"")), S_OK);
    log.events.clear();
    ASSERT_EQ(Call(control.Get(), u"Submit", {}), S_OK);
    PumpUntilCompleted(host.Get(), log);
    records = server.Log().Records();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[1].cookie, "");
    Unadvise(cookie);
}

TEST_F(InstalledControl, PagesOutsideTheServiceAreRefused)
{
    ASSERT_EQ(Entry("DllRegisterServer"), S_OK);
    ComPtr<IDispatch> control;
    ComPtr<IZuntThumbnailHost> host;
    EventLog log;
    DWORD cookie = 0;
    ASSERT_NO_FATAL_FAILURE(Create(control, host, log, cookie));
    for (const char* page : {"http://evil.example/", "http://zunt.com.evil.example/", "file:///C:/page.html", ""}) {
        host->SetPageUrl(page);
        EXPECT_EQ(Call(control.Get(), u"GetFileSize", {Variant(u"C:\\x")}), E_ACCESSDENIED) << page;
    }
    host->SetPageUrl("https://photo.ZUNT.com:8443/x");
    EXPECT_EQ(Call(control.Get(), u"GetFileSize", {Variant(u"C:\\x")}), S_OK);
    Unadvise(cookie);
}

TEST_F(InstalledControl, DroppedPicturesAreReportedAndMayBeUploaded)
{
    ASSERT_EQ(Entry("DllRegisterServer"), S_OK);
    ComPtr<IDispatch> control;
    ComPtr<IZuntThumbnailHost> host;
    EventLog log;
    DWORD cookie = 0;
    ASSERT_NO_FATAL_FAILURE(Create(control, host, log, cookie));
    std::string a = prefix_.WriteFile("a.jpg", "jpeg"), b = prefix_.WriteFile("b.PNG", "png");
    std::string text = prefix_.WriteFile("c.txt", "text");
    EXPECT_TRUE(host->HandleDrop({a, text, b}));
    ASSERT_EQ(log.events.size(), 2u);
    EXPECT_EQ(log.events[0].id, DISPID_OnImageDragged);
    EXPECT_EQ(log.events[0].args, std::vector<std::string>{a});
    EXPECT_EQ(log.events[1].args, std::vector<std::string>{b});
    Variant result;
    ASSERT_EQ(Call(control.Get(), u"AddUploadFile", {Variant(u"f"), Variant::FromUtf8(b)}, &result), S_OK);
    EXPECT_EQ(result.lVal, 1);
    ASSERT_EQ(Call(control.Get(), u"AddUploadFile", {Variant(u"f"), Variant::FromUtf8(text)}, &result), S_OK);
    EXPECT_EQ(result.lVal, -1);
    Unadvise(cookie);
}

TEST(Control, SubmitFailsWhenTheWorkerCannotStart)
{
    testing::TempPrefix prefix;
    auto* control = new CZuntThumbnailCtrl(SitePolicy("zunt.com"), {},
                                           [](std::function<void()>, std::thread&) { return false; });
    control->SetPageUrl(kServicePage);
    ASSERT_EQ(Put(control, u"Action", Variant(u"http://127.0.0.1:1/")), S_OK);
    EXPECT_EQ(Call(control, u"Submit", {}), E_FAIL);
    EXPECT_EQ(control->PumpMessages(0), 0);
    control->Release();
}

TEST(SitePolicy, ServesTheListedSitesAndTheirSubdomains)
{
    SitePolicy policy("zunt.com; ;Photo.Zunt.NET");
    EXPECT_EQ(policy.Sites(), (std::vector<std::string>{"zunt.com", "photo.zunt.net"}));
    EXPECT_TRUE(policy.AllowsPage("http://zunt.com/"));
    EXPECT_TRUE(policy.AllowsPage("http://a.b.zunt.com/x"));
    EXPECT_TRUE(policy.AllowsPage("http://photo.zunt.net:81/x"));
    EXPECT_FALSE(policy.AllowsPage("http://user@photo.zunt.net/x"));
    EXPECT_FALSE(policy.AllowsPage("http://notzunt.com/"));
    EXPECT_FALSE(policy.AllowsPage("http://zunt.com@evil.example/"));
    EXPECT_FALSE(policy.AllowsPage("http://evil.example\\@zunt.com/"));
    EXPECT_FALSE(policy.AllowsPage("http://zunt.com\\@evil.example/"));
    EXPECT_FALSE(policy.AllowsPage("http://zunt.com:80\\@evil.example:80/"));
    EXPECT_FALSE(policy.AllowsPage("ftp://zunt.com/"));
}

} // namespace
} // namespace zunt
