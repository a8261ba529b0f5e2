#pragma once

// A fresh prefix and a loopback update host for each test.

#include <platform/base/Types.h>

#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace installertest {

// One File element of a manifest the tests build.
struct FileEntry {
    FileEntry(std::string name, std::string target_folder, std::string source, long type, long size,
              std::string version, std::string extra = "")
        : name(std::move(name)), target_folder(std::move(target_folder)), source(std::move(source)), type(type),
          size(size), version(std::move(version)), extra(std::move(extra))
    {
    }
    std::string name;
    std::string target_folder;
    std::string source; // a whole address
    long type;
    long size;
    std::string version;
    std::string extra; // further child elements, as XML
};

// The SHA256 element of a file with these bytes, for a manifest's FileEntry extra.
std::string DigestElement(const std::string& bytes);

std::string ManifestText(const std::string& root_attributes, const std::vector<FileEntry>& files);

// A registry value as the tests compare it: its type and its bytes.
struct RegValue {
    win::DWORD type = 0;
    std::string data;
    friend bool operator==(const RegValue&, const RegValue&) = default;
};
RegValue Text(const std::string& text);
RegValue Number(win::DWORD number);
std::map<std::string, RegValue> MachineValues(const std::string& key_path);
bool MachineKeyExists(const std::string& key_path);
void SetMachineText(const std::string& key_path, const char* name, const std::string& text);
void SetMachineValue(const std::string& key_path, const char* name, win::DWORD number);
win::DWORD Registrations();

// Serves a loopback server on a thread of its own. A server's stop() before it has begun to
// listen is lost and its thread would serve on, so Start returns only once the server listens,
// and Stop, after a Start that gave up waiting, waits for it to listen before stopping it.
class ServingThread {
public:
    ServingThread() = default;
    ServingThread(const ServingThread&) = delete;
    ServingThread& operator=(const ServingThread&) = delete;
    ~ServingThread() { Stop(); }

    // Binds the server to a free port of the address and serves it: false if the server does not
    // come to listen. *port is written before the server's thread starts, so that its handlers
    // may read it.
    bool Start(httplib::Server& server, const std::string& address, int* port);
    // Stops the server and waits for its thread and handlers; a second call does nothing.
    void Stop();

private:
    httplib::Server* server_ = nullptr;
    std::thread thread_;
    std::atomic<bool> ended_{false};
};

class InstallerTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Starts the server once the test's own routes are in place.
    void Listen();
    // Stops the server and waits for its handlers, so that a test's locals they use may go.
    void StopServer();
    std::string Base() const;
    std::string Url(const std::string& path) const;
    // Puts a file on the update host below /zdownload/.
    void HostFile(const std::string& relative, const std::string& content);
    // Hosts a manifest, signed with the test's key. A signed manifest must give every file's
    // digest: where a file lacks one and its source is a file of the host folder already, the
    // digest of the hosted bytes is filled in.
    void HostManifest(const std::string& text, const std::string& name = "ZuntAutoUpdate.xml");
    std::string WithDigests(const std::string& text) const;
    // The Linux path of a Windows path in the prefix.
    std::filesystem::path Local(const std::string& windows_path) const;
    void WriteLocal(const std::string& windows_path, const std::string& content);
    std::string ReadLocal(const std::string& windows_path) const;
    // Every file under the prefix's drive C:, as paths relative to it, sorted.
    std::vector<std::string> PrefixFiles() const;
    // Signs updates from now on (SetUp does it first): a fresh key becomes the UpdateKey
    // setting, and each manifest hosted after this gets its signature beside it.
    void SignUpdates();
    std::string SigningPrivateKey() const { return signing_key_; }
    // How often the host was asked for a path.
    int Requests(const std::string& path);
    std::string ProgramFiles() const;

    static std::string ReadBinary(const std::filesystem::path& path);
    static long SizeOf(const std::filesystem::path& path);

    httplib::Server server_;
    std::filesystem::path root_;
    std::filesystem::path host_folder_;
    int port_ = 0;

private:
    std::string signing_key_;
    ServingThread serving_;
    std::mutex lock_;
    std::map<std::string, int> requests_;
};

} // namespace installertest
