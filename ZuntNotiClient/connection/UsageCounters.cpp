/*
 * Keeps usage counts by identifier in one process-wide map, formats identifiers 1 to 59 as a comma
 * list, adds the settings counts from the registry, and uploads the list. Upload copies the counts
 * before its request. Only when the service took the list does it subtract that copy, so counts
 * added while the request ran remain for the next upload.
 */
#include <ZuntNotiClient/connection/UsageCounters.h>

#include <ZuntNotiClient/connection/AnsweringWait.h>
#include <ZuntNotiClient/connection/CServiceRequest.h>
#include <platform/registry/Registry.h>

#include <map>

using namespace win;

namespace {

constexpr char kRunKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr char kRunValue[] = "ZuntTV";
constexpr char kToolbarKey[] = "Software\\Orvane\\Zunt\\Toolbar";
constexpr DWORD kRunValueMaxBytes = MAX_PATH;

std::map<int, int>& Table()
{
    static std::map<int, int> table;
    return table;
}

bool ValueExists(HKEY root, const char* key, const char* name, DWORD maxBytes)
{
    // The value's bytes are thrown away; only whether the read succeeded matters.
    BYTE data[kRunValueMaxBytes];
    DWORD size = maxBytes;
    return SHGetValue(root, key, name, nullptr, data, &size) == ERROR_SUCCESS;
}

// A profile number as the class library reads it: a DWORD value, else the default.
DWORD ProfileNumber(HKEY root, const char* key, const char* name, DWORD fallback, bool* found = nullptr)
{
    DWORD value = 0;
    DWORD type = 0;
    DWORD size = sizeof value;
    // A missing value, or one stored under a type other than REG_DWORD, gives the fallback and
    // reports not found.
    const bool ok = SHGetValue(root, key, name, &type, &value, &size) == ERROR_SUCCESS && type == REG_DWORD;
    if (found)
        *found = ok;
    return ok ? value : fallback;
}

} // namespace

void UsageCounters::Count(int id) { ++Table()[id]; }

int UsageCounters::Get(int id)
{
    // find rather than operator[], so reading an identifier never inserts a zero entry.
    const auto found = Table().find(id);
    return found == Table().end() ? 0 : found->second;
}

bool UsageCounters::AnyUsed()
{
    for (int id = kFirstId; id <= kLastId; ++id)
        if (Get(id) != 0)
            return true;
    return false;
}

std::string UsageCounters::Format()
{
    if (!AnyUsed())
        return {};
    // Every identifier is listed, zeros included, so the nth number is identifier n. With only
    // identifier 3 counted twice, the list is 0,0,2 followed by 56 more zeros.
    std::string list = std::to_string(Get(kFirstId));
    for (int id = kFirstId + 1; id <= kLastId; ++id)
        list += ',' + std::to_string(Get(id));
    return list;
}

void UsageCounters::Reset()
{
    for (int id = kFirstId; id <= kLastId; ++id)
        Table().erase(id);
}

void UsageCounters::CountSettings()
{
    const char* tivaro = CServiceEndpoints::kSettingsKey;
    if (ValueExists(HKEY_LOCAL_MACHINE, kRunKey, kRunValue, kRunValueMaxBytes))
        Count(kStartupValue);
    if (ProfileNumber(HKEY_CURRENT_USER, tivaro, "AutoLogin", 0) != 0)
        Count(kAutoLogin);
    const bool toolbar = ProfileNumber(HKEY_CURRENT_USER, tivaro, "ShowTB", 0) != 0;
    // An absent MiniSnabberState counts as on. ShowTB 1 with no MiniSnabberState counts
    // kToolbarAndMiniBar (56).
    const bool miniBar = ProfileNumber(HKEY_CURRENT_USER, tivaro, "MiniSnabberState", 1) != 0;
    if (toolbar || miniBar)
        Count(!toolbar ? kMiniBarOnly : miniBar ? kToolbarAndMiniBar : kToolbarOnly);
    bool found = false;
    const DWORD buttonType = ProfileNumber(HKEY_CURRENT_USER, kToolbarKey, "ButtonType", 0, &found);
    // ButtonType is counted only when it is present as a DWORD, so a missing value counts neither
    // 57 nor 58.
    if (found)
        Count(buttonType == 0 ? kButtonTypeZero : kButtonTypeOther);
}

BOOL UsageCounters::Upload(const CServiceEndpoints& endpoints)
{
    const std::string list = Format();
    if (list.empty())
        return FALSE;
    // The counts are read and changed on this thread only: the worker gets the address, and what
    // the windows count while it waits stays for the next upload.
    std::map<int, int> sent;
    for (int id = kFirstId; id <= kLastId; ++id)
        sent[id] = Get(id);
    const std::string url = endpoints.StatisticsUrl(list);
    bool taken = false;
    const WaitEnd end = RunAnswering(
        [&](HANDLE cancel) {
            CServiceRequest::Answer answer;
            taken = CServiceRequest::Get(url, &answer, cancel) && answer.status == 200 &&
                    (answer.contentLength != 0 || !answer.body.empty());
        },
        kUploadDeadlineMs);
    // A timeout, a cancel or an answer that was not taken leaves every count as it was.
    if (end != WaitEnd::Done || !taken)
        return FALSE;
    for (const auto& [id, count] : sent)
        if ((Table()[id] -= count) == 0)
            Table().erase(id);
    return TRUE;
}
