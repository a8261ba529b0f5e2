#include "InstallerTestFixture.h"

#include <shared/installer/InstallRecord.h>
#include <shared/installer/ManifestSignature.h>
#include <tests/support/FreshSession.h>
#include <tools/service/update/PackageSigner.h>
#include <tools/service/update/UpdateRoutes.h>

#include <platform/kernel/Path.h>
#include <platform/kernel/SpecialFolder.h>
#include <platform/registry/Registry.h>

#include <openssl/sha.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace installertest {

using namespace win;

std::string ManifestText(const std::string& root_attributes, const std::vector<FileEntry>& files)
{
    std::string text = "<?xml version=\"1.0\" encoding=\"euc-kr\"?>\n<ZuntUpdateFiles " + root_attributes + ">\n";
    for (const FileEntry& file : files) {
        text += "  <File>\n";
        text += "    <Name>" + file.name + "</Name>\n";
        text += "    <TargetFolder>" + file.target_folder + "</TargetFolder>\n";
        text += "    <SourceURL>" + file.source + "</SourceURL>\n";
        text += "    <Type>" + std::to_string(file.type) + "</Type>\n";
        text += "    <Size>" + std::to_string(file.size) + "</Size>\n";
        text += "    <Version>" + file.version + "</Version>\n";
        text += file.extra;
        text += "  </File>\n";
    }
    return text + "</ZuntUpdateFiles>\n";
}

RegValue Text(const std::string& text)
{
    return {REG_SZ, text};
}

RegValue Number(DWORD number)
{
    return {REG_DWORD, std::string(reinterpret_cast<const char*>(&number), sizeof number)};
}

std::map<std::string, RegValue> MachineValues(const std::string& key_path)
{
    std::map<std::string, RegValue> values;
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, key_path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return values;
    for (DWORD i = 0;; ++i) {
        char name[256];
        DWORD name_size = sizeof name;
        BYTE data[4096];
        DWORD data_size = sizeof data;
        DWORD type = 0;
        if (RegEnumValue(key, i, name, &name_size, nullptr, &type, data, &data_size) != ERROR_SUCCESS)
            break;
        values[name] = {type, std::string(reinterpret_cast<char*>(data), data_size)};
    }
    RegCloseKey(key);
    return values;
}

bool MachineKeyExists(const std::string& key_path)
{
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, key_path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

void SetMachineText(const std::string& key_path, const char* name, const std::string& text)
{
    ASSERT_EQ(SHSetValue(HKEY_LOCAL_MACHINE, key_path.c_str(), name, REG_SZ, text.data(), DWORD(text.size())),
              ERROR_SUCCESS);
}

void SetMachineValue(const std::string& key_path, const char* name, DWORD number)
{
    ASSERT_EQ(SHSetValue(HKEY_LOCAL_MACHINE, key_path.c_str(), name, REG_DWORD, &number, sizeof number),
              ERROR_SUCCESS);
}

DWORD Registrations()
{
    DWORD count = 0;
    DWORD size = sizeof count;
    SHGetValue(HKEY_CLASSES_ROOT, "InstallerTest.Component", "Registrations", nullptr, &count, &size);
    return count;
}

void InstallerTest::SetUp()
{
    char folder[] = "/tmp/installer-test-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    root_ = folder;
    host_folder_ = root_ / "host";
    std::filesystem::create_directories(host_folder_);
    setenv("ZUNT_PREFIX", (root_ / "prefix").c_str(), 1);
    // Downloads follow the environment's proxy settings; loopback must stay direct.
    setenv("no_proxy", "127.0.0.1,localhost", 1);
    RegCloseDatabaseForTests();
    AddUpdateRoutes(server_, host_folder_);
    // Counted before the answer goes out, so a count read after a run is complete.
    server_.set_pre_routing_handler([this](const httplib::Request& request, httplib::Response&) {
        std::lock_guard guard(lock_);
        ++requests_[request.path];
        return httplib::Server::HandlerResponse::Unhandled;
    });
    // The engine takes no update that the installation's key does not vouch for.
    SignUpdates();
}

bool ServingThread::Start(httplib::Server& server, const std::string& address, int* port)
{
    Stop();
    *port = server.bind_to_any_port(address);
    if (*port <= 0)
        return false;
    server_ = &server;
    ended_ = false;
    thread_ = std::thread([this] {
        server_->listen_after_bind();
        ended_ = true;
    });
    // A thread held back this long by a loaded machine is as good as one that never runs.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!server.is_running() && !ended_ && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return server.is_running();
}

void ServingThread::Stop()
{
    if (!thread_.joinable())
        return;
    while (!server_->is_running() && !ended_)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    server_->stop();
    thread_.join();
    server_ = nullptr;
}

void InstallerTest::StopServer()
{
    serving_.Stop();
}

void InstallerTest::TearDown()
{
    StopServer();
    RegCloseDatabaseForTests();
    testsupport::ReturnToSessionPrefix();
    std::filesystem::remove_all(root_);
}

void InstallerTest::Listen()
{
    // Short server-side waits keep the stop at the end of a test from waiting on idle connections.
    server_.set_keep_alive_timeout(1);
    server_.set_read_timeout(1);
    server_.set_write_timeout(1);
    ASSERT_TRUE(serving_.Start(server_, "127.0.0.1", &port_));
}

std::string InstallerTest::Base() const
{
    return "http://127.0.0.1:" + std::to_string(port_);
}

std::string InstallerTest::Url(const std::string& path) const
{
    return Base() + path;
}

void InstallerTest::HostFile(const std::string& relative, const std::string& content)
{
    std::filesystem::path file = host_folder_ / relative;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << content;
}

namespace {

std::string DigestHex(const std::string& bytes)
{
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), digest);
    std::string hex;
    for (unsigned char byte : digest) {
        char two[3];
        std::snprintf(two, sizeof two, "%02x", byte);
        hex += two;
    }
    return hex;
}

} // namespace

std::string DigestElement(const std::string& bytes)
{
    return "<SHA256>" + DigestHex(bytes) + "</SHA256>";
}

std::string InstallerTest::WithDigests(const std::string& text) const
{
    std::string out = text;
    for (std::size_t at = 0; (at = out.find("<File>", at)) != std::string::npos; ++at) {
        const std::size_t end = out.find("</File>", at);
        const std::size_t source = out.find("<SourceURL>", at);
        const std::size_t hosted = out.find("/zdownload/", source);
        const std::size_t source_end = out.find("</SourceURL>", source);
        if (end == std::string::npos || source > end || hosted > source_end || source_end > end ||
            out.substr(at, end - at).find("<SHA256>") != std::string::npos)
            continue;
        const std::string relative = out.substr(hosted + 11, source_end - hosted - 11);
        const std::filesystem::path file = host_folder_ / relative;
        std::error_code error;
        if (relative.find_first_of("?#") != std::string::npos || !std::filesystem::is_regular_file(file, error))
            continue;
        out.insert(end, "    " + DigestElement(ReadBinary(file)) + "\n");
    }
    return out;
}

void InstallerTest::HostManifest(const std::string& text, const std::string& name)
{
    HostFile(name, signing_key_.empty() ? text : WithDigests(text));
    if (!signing_key_.empty()) {
        ASSERT_TRUE(SignPackageFolder(host_folder_, signing_key_));
    }
}

void InstallerTest::SignUpdates()
{
    std::optional<SigningKey> key = GenerateSigningKey();
    ASSERT_TRUE(key);
    signing_key_ = key->private_hex;
    SetMachineText(kInstallKeyPath, kUpdateKeyValue, key->public_hex);
}

std::vector<std::string> InstallerTest::PrefixFiles() const
{
    std::vector<std::string> files;
    std::filesystem::path drive = root_ / "prefix" / "drive_c";
    std::error_code error;
    for (auto it = std::filesystem::recursive_directory_iterator(drive, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error))
        if (it->is_regular_file())
            files.push_back(std::filesystem::relative(it->path(), drive).string());
    std::sort(files.begin(), files.end());
    return files;
}

std::filesystem::path InstallerTest::Local(const std::string& windows_path) const
{
    std::optional<std::string> path = ToLinuxPath(windows_path);
    EXPECT_TRUE(path.has_value()) << windows_path;
    return path.value_or("");
}

void InstallerTest::WriteLocal(const std::string& windows_path, const std::string& content)
{
    std::filesystem::path file = Local(windows_path);
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << content;
}

std::string InstallerTest::ReadLocal(const std::string& windows_path) const
{
    return ReadBinary(Local(windows_path));
}

int InstallerTest::Requests(const std::string& path)
{
    std::lock_guard guard(lock_);
    return requests_[path];
}

std::string InstallerTest::ProgramFiles() const
{
    char path[MAX_PATH];
    EXPECT_TRUE(SHGetSpecialFolderPath(nullptr, path, CSIDL_PROGRAM_FILES, TRUE));
    return path;
}

std::string InstallerTest::ReadBinary(const std::filesystem::path& path)
{
    std::ifstream input(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(input)), std::istreambuf_iterator<char>());
}

long InstallerTest::SizeOf(const std::filesystem::path& path)
{
    return static_cast<long>(std::filesystem::file_size(path));
}

} // namespace installertest
