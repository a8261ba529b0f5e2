#include "ControlFixture.h"
#include "FakeBrowser.h"

#include <ZuntThumbnail/CZuntThumbnailCtrl.h>
#include <ZuntThumbnail/ZuntThumbnailIds.h>

#include <platform/base/Text.h>
#include <platform/com/Com.h>
#include <platform/com/ComponentCategories.h>
#include <platform/gdi/Gdi.h>
#include <platform/kernel/Module.h>
#include <platform/com/TypeLib.h>
#include <platform/kernel/SpecialFolder.h>
#include <platform/resources/Resource.h>
#include <platform/registry/Registry.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

namespace zunt {
namespace {
using namespace win;

using testing::Call;
using testing::EventLog;
using testing::kInstalledDll;
using testing::kServicePage;
using testing::Put;
using testing::Text;

// The control without a window: its events come through its own queue.
class InstalledControl : public testing::ControlFixture {
protected:
    InstalledControl() : ControlFixture(testing::Siting::Windowless) {}
};

// The fixture registered the library once already.
TEST_F(InstalledControl, RegistrationWritesTheClassesAndCategoriesOnce)
{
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

// The registration names "<library>, <bitmap>"; a container's toolbox draws that bitmap.
TEST_F(InstalledControl, TheToolboxBitmapOfTheRegistrationIsInTheLibrary)
{
    std::string key = "CLSID\\" + GuidToString(CLSID_ZuntThumbnail) + "\\ToolboxBitmap32";
    char text[MAX_PATH] = {};
    DWORD size = sizeof text;
    ASSERT_EQ(SHGetValue(HKEY_CLASSES_ROOT, key.c_str(), "", nullptr, text, &size), ERROR_SUCCESS);
    std::string value = text;
    ASSERT_EQ(value.rfind(std::string(kInstalledDll) + ", ", 0), 0u) << value;
    int id = std::stoi(value.substr(value.rfind(' ') + 1));

    HMODULE module = LoadLibrary(kInstalledDll);
    ASSERT_NE(module, nullptr);
    HRSRC found = FindResource(module, MAKEINTRESOURCE(id), RT_BITMAP);
    ASSERT_NE(found, nullptr);
    const auto* data = static_cast<const BYTE*>(LockResource(LoadResource(module, found)));
    ASSERT_NE(data, nullptr);
    BITMAPINFOHEADER header{};
    ASSERT_GE(SizeofResource(module, found), sizeof header);
    std::memcpy(&header, data, sizeof header);
    EXPECT_EQ(header.biWidth, 16);
    EXPECT_EQ(header.biHeight, 15);
    EXPECT_EQ(header.biBitCount, 4);
    EXPECT_EQ(header.biCompression, static_cast<DWORD>(BI_RGB));
    // The header, 16 palette entries and 15 rows of 8 bytes (16 pixels of 4 bits, 4-byte aligned).
    EXPECT_EQ(SizeofResource(module, found), sizeof header + 16 * 4 + 15 * 8);
    FreeLibrary(module);
}

// A host that binds the page's handlers by name reads them from the library the control was
// registered with: the class, its default source and the events' names and arguments.
TEST_F(InstalledControl, ItsRegisteredTypeLibraryNamesItsMembersAndEvents)
{
    ComPtr<ITypeLib> library;
    ASSERT_EQ(LoadRegTypeLib(LIBID_ZuntThumbnailLib, 1, 0, 0x409, library.Put()), S_OK);
    ComPtr<ITypeInfo> coclass;
    ASSERT_EQ(ClassInfoOf(library.Get(), CLSID_ZuntThumbnail, coclass.Put()), S_OK);
    IID events{};
    ASSERT_EQ(DefaultSourceOf(coclass.Get(), &events), S_OK);
    EXPECT_EQ(events, DIID__DZuntThumbnailEvents);

    ComPtr<IProvideClassInfo2> provider;
    ASSERT_EQ(control_.As(IID_IProvideClassInfo2, provider), S_OK);
    ASSERT_EQ(provider->GetGUID(GUIDKIND_DEFAULT_SOURCE_DISP_IID, &events), S_OK);
    EXPECT_EQ(events, DIID__DZuntThumbnailEvents);
    ComPtr<ITypeInfo> own_class;
    ASSERT_EQ(provider->GetClassInfo(own_class.Put()), S_OK);
    ASSERT_EQ(DefaultSourceOf(own_class.Get(), &events), S_OK);
    EXPECT_EQ(events, DIID__DZuntThumbnailEvents);

    ComPtr<ITypeInfo> event_type;
    ASSERT_EQ(library->GetTypeInfoOfGuid(events, event_type.Put()), S_OK);
    const std::pair<DISPID, std::vector<std::string>> expected[] = {
        {DISPID_OnUploading, {"OnUploading", "strFileName", "nFileSize", "nUploadedSize", "nTotalSize", "nIndex", "nTotalFileCount"}},
        {DISPID_OnUploadCompleted, {"OnUploadCompleted", "nErrorCode", "strHeader", "strBody"}},
        {DISPID_OnImageDragged, {"OnImageDragged", "strPath"}},
    };
    for (const auto& [id, names] : expected) {
        BSTR got[8] = {};
        UINT count = 0;
        ASSERT_EQ(event_type->GetNames(id, got, 8, &count), S_OK);
        std::vector<std::string> texts;
        for (UINT i = 0; i < count; ++i)
            texts.push_back(Bstr::Adopt(got[i]).Utf8());
        EXPECT_EQ(texts, names);
    }

    // The dispatch interface is the library's, and its names are found there.
    ComPtr<ITypeInfo> dispatch_type;
    ASSERT_EQ(control_->GetTypeInfo(0, LOCALE_USER_DEFAULT, dispatch_type.Put()), S_OK);
    TYPEATTR* attr = nullptr;
    ASSERT_EQ(dispatch_type->GetTypeAttr(&attr), S_OK);
    EXPECT_EQ(attr->guid, DIID__DZuntThumbnail);
    dispatch_type->ReleaseTypeAttr(attr);
    std::u16string name = u"getimagewh";
    LPOLESTR names[] = {name.data()};
    DISPID id = 0;
    ASSERT_EQ(control_->GetIDsOfNames(GUID_NULL, names, 1, LOCALE_USER_DEFAULT, &id), S_OK);
    EXPECT_EQ(id, DISPID_GetImageWH);
}

TEST_F(InstalledControl, APageUploadsFilesAndFieldsThroughDispatch)
{
    testing::ReceiverServer server;

    std::string picture = prefix_.WriteFile("photo.jpg", std::string(20000, 'j'));
    Variant result;
    // Script names a file the member never offered: it is not taken.
    ASSERT_EQ(Call(control_.Get(), u"AddUploadFile", {Variant(u"photo"), Variant::FromUtf8(picture)}, &result), S_OK);
    EXPECT_EQ(result.lVal, -1);
    host_->NoteChosenFile(picture);
    ASSERT_EQ(Call(control_.Get(), u"addUploadFile", {Variant(u"photo"), Variant::FromUtf8(picture)}, &result), S_OK);
    EXPECT_EQ(result.lVal, 1);
    ASSERT_EQ(Call(control_.Get(), u"AddFormVariable", {Variant(u"title"), Variant(u"여름")}), S_OK);
    ASSERT_EQ(Put(control_.Get(), u"Action", Variant::FromUtf8(server.Url())), S_OK);
    ASSERT_EQ(Put(control_.Get(), u"cookie", Variant(u"member=9")), S_OK);
    EXPECT_EQ(Put(control_.Get(), u"Cookie", Variant(u"a=1\r\nX: y")), E_INVALIDARG);
    ASSERT_EQ(DispatchByName(control_.Get(), u"Cookie", DISPATCH_PROPERTYGET, nullptr, 0, &result), S_OK);
    EXPECT_EQ(Text(result), "member=9");
    EXPECT_TRUE(host_->IsModified());
    EXPECT_EQ(server.Log().Count(), 0u) << "nothing is sent before Submit";

    ASSERT_EQ(Call(control_.Get(), u"Submit", {}), S_OK);
    ASSERT_NO_FATAL_FAILURE(PumpUntilCompleted());

    ASSERT_GE(log_.events.size(), 2u);
    const auto& done = log_.events.back();
    EXPECT_EQ(done.id, DISPID_OnUploadCompleted);
    EXPECT_EQ(done.args.at(0), "0");
    EXPECT_EQ(done.args.at(2), "received 2 parts\n");
    long last_sent = 0;
    for (size_t i = 0; i + 1 < log_.events.size(); ++i) {
        const auto& e = log_.events[i];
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
    ASSERT_EQ(Put(control_.Get(), u"Cookie", Variant(u"")), S_OK);
    log_.events.clear();
    ASSERT_EQ(Call(control_.Get(), u"Submit", {}), S_OK);
    ASSERT_NO_FATAL_FAILURE(PumpUntilCompleted());
    records = server.Log().Records();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[1].cookie, "");
}

// Every member of _DZuntThumbnail, called by its number as a page's script engine calls it, in
// an order that lets each show its effect: the snapshot's picture is measured and thumbnailed,
// the lists are emptied before the upload that follows.
TEST_F(InstalledControl, EveryMemberAnswersThroughItsDispatchId)
{
    testing::ReceiverServer server;
    testing::FakeElements elements;
    testing::FakeCache cache;
    host_->SetBrowser(&elements, &cache);
    EventLog element;
    const std::string five = prefix_.WriteFile("five.jpg", "12345");
    host_->NoteChosenFile(five);
    const std::string snapshot = "C:\\a_ZuntFlashSnapshot.jpg";
    const std::string thumbnail = "C:\\a_ZuntFlashSnapshot_ZuntThumbnail.jpg";
    struct Step {
        DISPID id;
        const char16_t* name;
        WORD flags;
        std::vector<Variant> args;
        std::string result;
    };
    const WORD method = DISPATCH_METHOD, get = DISPATCH_PROPERTYGET, put = DISPATCH_PROPERTYPUT;
    auto text = [](const std::string& s) { return Variant::FromUtf8(s); };
    const Step steps[] = {
        {11, u"GetFlashSnapshot", method, {text("a"), Variant(static_cast<IDispatch*>(&element))}, snapshot},
        {14, u"GetImageWH", method, {text(snapshot)}, "4,3"},
        {1, u"GetThumbnail", method, {text(snapshot), Variant(LONG{2}), Variant(LONG{2}), Variant(LONG{0})}, thumbnail},
        {14, u"GetImageWH", method, {text(thumbnail)}, "2,2"},
        {2, u"DeleteThumbnail", method, {text(thumbnail)}, ""},
        {14, u"GetImageWH", method, {text(thumbnail)}, "0,0"},
        {3, u"GetFileSize", method, {text(five)}, "5"},
        {12, u"AddCachedPathDomain", method, {text("IMG.zunt.example")}, ""},
        {13, u"GetCachedPath", method, {text("http://img.ZUNT.example/a.jpg")}, testing::FakeCache::kLocalFile},
        {13, u"GetCachedPath", method, {text("HTTP://Other.example/A")}, "http://other.example/a"},
        // The fresh prefix has no My Pictures folder: nothing is opened, nothing made.
        {10, u"OpenPictureDir", method, {}, ""},
        {6, u"AddFormVariable", method, {text("dropped"), text("x")}, ""},
        {4, u"AddUploadFile", method, {text("dropped"), text(five)}, "1"},
        {5, u"InitFormVariable", method, {}, ""},
        {6, u"AddFormVariable", method, {text("title"), text("v")}, ""},
        {4, u"AddUploadFile", method, {text("f"), text(five)}, "1"},
        {7, u"Action", put, {text(server.Url())}, ""},
        {7, u"Action", get, {}, server.Url()},
        {8, u"Cookie", put, {text("m=1")}, ""},
        {8, u"Cookie", get, {}, "m=1"},
        {9, u"Submit", method, {}, ""},
    };
    for (const Step& step : steps) {
        const std::string what = FromUtf16Lossy(step.name);
        EXPECT_EQ(testing::IdOf(control_.Get(), step.name), step.id) << what;
        Variant result;
        ASSERT_EQ(testing::InvokeId(control_.Get(), step.id, step.flags, step.args, &result), S_OK) << what;
        EXPECT_EQ(Text(result), step.result) << what;
    }
    ASSERT_NO_FATAL_FAILURE(PumpUntilCompleted());
    EXPECT_EQ(log_.events.back().args.at(0), "0");
    EXPECT_FALSE(std::filesystem::exists(prefix_.LinuxPath("a_ZuntFlashSnapshot_ZuntThumbnail.jpg")));
    char pictures[MAX_PATH] = {};
    EXPECT_FALSE(SHGetSpecialFolderPath(nullptr, pictures, CSIDL_MYPICTURES, FALSE)) << "no folder was made";
    auto records = server.Log().Records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].cookie, "m=1");
    ASSERT_EQ(records[0].parts.size(), 2u);
    EXPECT_EQ(records[0].parts[0].name, "title");
    EXPECT_EQ(records[0].parts[1].content, "12345");
}

TEST_F(InstalledControl, PagesOutsideTheServiceAreRefused)
{
    for (const char* page : {"http://evil.example/", "http://zunt.com.evil.example/", "file:///C:/page.html", ""}) {
        host_->SetPageUrl(page);
        EXPECT_EQ(Call(control_.Get(), u"GetFileSize", {Variant(u"C:\\x")}), E_ACCESSDENIED) << page;
    }
    host_->SetPageUrl("https://photo.ZUNT.com:8443/x");
    EXPECT_EQ(Call(control_.Get(), u"GetFileSize", {Variant(u"C:\\x")}), S_OK);
}

TEST_F(InstalledControl, DroppedPicturesAreReportedAndMayBeUploaded)
{
    std::string a = prefix_.WriteFile("a.jpg", "jpeg"), b = prefix_.WriteFile("b.PNG", "png");
    std::string text = prefix_.WriteFile("c.txt", "text");
    EXPECT_TRUE(host_->HandleDrop({a, text, b}));
    ASSERT_EQ(log_.events.size(), 2u);
    EXPECT_EQ(log_.events[0].id, DISPID_OnImageDragged);
    EXPECT_EQ(log_.events[0].args, std::vector<std::string>{a});
    EXPECT_EQ(log_.events[1].args, std::vector<std::string>{b});
    Variant result;
    ASSERT_EQ(Call(control_.Get(), u"AddUploadFile", {Variant(u"f"), Variant::FromUtf8(b)}, &result), S_OK);
    EXPECT_EQ(result.lVal, 1);
    ASSERT_EQ(Call(control_.Get(), u"AddUploadFile", {Variant(u"f"), Variant::FromUtf8(text)}, &result), S_OK);
    EXPECT_EQ(result.lVal, -1);
}

// The offered file is the file itself: another spelling of it is that file, while a spelling
// that differs in case but names another file on disk is not.
TEST_F(InstalledControl, OnlyTheOfferedFileItselfMayBeUploaded)
{
    std::filesystem::create_directories(prefix_.Dir() + "/drive_c/up");
    for (const char* name : {"Photo.jpg", "photo.jpg", "Scan.png"})
        std::ofstream(prefix_.Dir() + "/drive_c/up/" + name) << name;
    host_->NoteChosenFile("C:\\up\\Photo.jpg");
    host_->NoteChosenFile("C:\\up\\Scan.png");
    struct Case {
        const char* path;
        LONG result;
    };
    const Case cases[] = {
        {"C:\\up\\Photo.jpg", 1},
        {"C:\\up\\photo.jpg", -1},
        {"c:\\UP\\scan.PNG", 1},
        {"C:\\up\\missing.jpg", -1},
    };
    for (const Case& c : cases) {
        Variant result;
        ASSERT_EQ(Call(control_.Get(), u"AddUploadFile", {Variant(u"f"), Variant::FromUtf8(c.path)}, &result), S_OK);
        EXPECT_EQ(result.lVal, c.result) << c.path;
    }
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
