#include <platform/base/Errors.h>
#include <platform/kernel/File.h>
#include <platform/kernel/KernelInternal.h>
#include <platform/kernel/Path.h>
#include <platform/kernel/SpecialFolder.h>

#include <cstdlib>
#include <cstring>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace win {

namespace {

constexpr const char* kUserToken = "<user>";

struct SpecialFolder {
    int csidl;
    const char* path; // kUserToken stands for the user's folder
};

const SpecialFolder kFolders[] = {
    {CSIDL_DESKTOP, "<user>\\Desktop"},
    {CSIDL_DESKTOPDIRECTORY, "<user>\\Desktop"},
    {CSIDL_PERSONAL, "<user>\\Documents"},
    {CSIDL_MYPICTURES, "<user>\\Pictures"},
    {CSIDL_APPDATA, "<user>\\AppData\\Roaming"},
    {CSIDL_LOCAL_APPDATA, "<user>\\AppData\\Local"},
    {CSIDL_INTERNET_CACHE, "<user>\\AppData\\Local\\Microsoft\\Windows\\INetCache"},
    {CSIDL_STARTMENU, "<user>\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu"},
    {CSIDL_PROGRAMS, "<user>\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs"},
    {CSIDL_STARTUP, "<user>\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs\\Startup"},
    {CSIDL_PROGRAM_FILES, "C:\\Program Files"},
    {CSIDL_PROGRAM_FILES_COMMON, "C:\\Program Files\\Common Files"},
    {CSIDL_COMMON_APPDATA, "C:\\ProgramData"},
    {CSIDL_WINDOWS, "C:\\windows"},
    {CSIDL_SYSTEM, "C:\\windows\\system32"},
};

// The user's folder is asked for from any thread (every temporary path is inside it), so the
// account is read into a buffer of the caller's: getpwuid's answer is one static record that
// another thread's call overwrites while this one copies the name out.
std::string login_name()
{
    passwd record{};
    passwd* pw = nullptr;
    std::vector<char> buffer(16384);
    if (getpwuid_r(getuid(), &record, buffer.data(), buffer.size(), &pw) == 0 && pw && pw->pw_name &&
        *pw->pw_name)
        return pw->pw_name;
    if (const char* user = std::getenv("USER"); user && *user)
        return user;
    return "user";
}

std::string user_folder() { return "C:\\users\\" + login_name(); }

std::optional<std::string> folder_of(int csidl)
{
    for (const auto& folder : kFolders) {
        if (folder.csidl != csidl)
            continue;
        std::string path = folder.path;
        if (path.rfind(kUserToken, 0) == 0)
            path = user_folder() + path.substr(std::strlen(kUserToken));
        return path;
    }
    return std::nullopt;
}

bool folder_exists(const std::string& path)
{
    DWORD attributes = GetFileAttributes(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

void copy_path(const std::string& path, LPSTR out)
{
    size_t length = std::min<size_t>(path.size(), MAX_PATH - 1);
    std::memcpy(out, path.data(), length);
    out[length] = 0;
}

} // namespace

std::string SystemFolderWindowsPath() { return *folder_of(CSIDL_SYSTEM); }
std::string WindowsFolderWindowsPath() { return *folder_of(CSIDL_WINDOWS); }
std::string TempFolderWindowsPath() { return user_folder() + "\\AppData\\Local\\Temp"; }

HRESULT SHGetFolderPath(HWND, int csidl, HANDLE, DWORD, LPSTR path)
{
    auto folder = folder_of(csidl & ~CSIDL_FLAG_MASK);
    if (!folder || !path)
        return E_INVALIDARG;
    copy_path(*folder, path);
    if ((csidl & CSIDL_FLAG_DONT_VERIFY) || folder_exists(*folder))
        return S_OK;
    if (!(csidl & CSIDL_FLAG_CREATE))
        return S_FALSE;
    return CreateFolderTree(*folder) ? S_OK : HRESULT_FROM_WIN32(GetLastError());
}

BOOL SHGetSpecialFolderPath(HWND owner, LPSTR path, int csidl, BOOL create)
{
    HRESULT hr = SHGetFolderPath(owner, csidl | (create ? CSIDL_FLAG_CREATE : 0), nullptr, SHGFP_TYPE_CURRENT, path);
    if (hr == S_OK)
        return TRUE;
    SetLastError(hr == S_FALSE ? ERROR_FILE_NOT_FOUND : ERROR_INVALID_PARAMETER);
    return FALSE;
}

} // namespace win
