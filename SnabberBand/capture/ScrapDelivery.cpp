/*
 * Hands a finished scrap call to the notifier window, or keeps it until sign-in. DeliverScrap
 * converts the call to UTF-16 and looks up the notifier by window class. Without a notifier, it
 * keeps the scrap and starts the notifier program. While isLogin answers 0, it only keeps the
 * scrap. OnLoginSuccess later sends what was kept. The one pending slot is shared: a newer scrap
 * replaces an older one, and m_pendingCode 0 means nothing is pending.
 */
#include "CZuntCaptureWnd.h"

#include "CCaptureTipWnd.h"
#include "ScrapDelivery.h"

#include <SnabberBand/band/BandMessages.h>
#include <SnabberBand/band/BandSettings.h>
#include <SnabberBand/band/SnabberBandIds.h>

#include <platform/base/Text.h>
#include <platform/kernel/Process.h>
#include <shared/channels/ZuntChannels.h>

using namespace win;

namespace zunt {

namespace {

// A pending code above this one is an address-only scrap: sent as code - 10, then the alert.
constexpr int kAlertCodeOffset = 10;

HWND Notifier() { return FindWindow(kNotifierWindowClass, nullptr); }

} // namespace

bool StartNotifierProgram(HWND owner, const char* caption, UINT icon)
{
    const auto folder = ReadString(HKEY_LOCAL_MACHINE, kMachineKey, "TivaroPath");
    const auto file = ReadString(HKEY_LOCAL_MACHINE, kMachineKey, "TivaroFileName");
    // A name with a slash or backslash is refused, so the started file stays directly inside the
    // installed folder.
    if (!folder || !file || folder->empty() || file->empty() || file->find_first_of("\\/") != std::string::npos) {
        MessageBox(owner, "준트 티바로이 설치되지 않았습니다.", caption, MB_OK | icon);
        return false;
    }
    std::string path = *folder;
    // folder is known to be non-empty here, so back() is valid.
    if (path.back() != '\\')
        path += '\\';
    path += *file;
    // Answers true once the launch is requested, whatever ShellExecute returns.
    ShellExecute(nullptr, "open", path.c_str(), "", folder->c_str(), SW_SHOWNORMAL);
    return true;
}

void CZuntCaptureWnd::KeepPending(int code, const std::u16string& text)
{
    m_pendingCode = code;
    m_pendingText = text;
}

void CZuntCaptureWnd::DeliverScrap(int code, const std::string& text, bool address_only)
{
    // A scrap built while the page did not answer is built from reads that failed: the member is
    // told instead (ClipStep).
    if (ClipRanOut())
        return;
    const std::u16string call = ToUtf16Lossy(text);
    // The pending code carries the address-only flag by adding kAlertCodeOffset, so the alert can
    // still follow a later send.
    const int pending_code = address_only ? kScrapAddress + kAlertCodeOffset : code;
    HWND notifier = Notifier();
    if (!notifier) {
        KeepPending(pending_code, call);
        StartNotifierProgram(m_hWnd, "", 0);
        return;
    }
    // An answer of 0 is taken as not signed in. The scrap waits for OnLoginSuccess.
    if (SendMessage(notifier, Wmz().isLogin, 0, 0) == 0) {
        KeepPending(pending_code, call);
        return;
    }
    SendScrap(notifier, m_hWnd, address_only ? kScrapAddress : static_cast<ScrapCode>(code), call);
    if (address_only)
        PostMessage(notifier, Wmz().showAlertMessage, 0, 0);
}

void CZuntCaptureWnd::OnLoginSuccess()
{
    if (m_pendingCode == 0)
        return;
    const int code = m_pendingCode;
    // Moved out before the slot is cleared, so the send below uses the kept text.
    const std::u16string text = std::move(m_pendingText);
    // Sent once: a second sign-in finds nothing pending.
    m_pendingCode = 0;
    m_pendingText.clear();
    HWND notifier = Notifier();
    if (!notifier)
        return;
    // Undoes the offset added in DeliverScrap. For example, kScrapAddress + 10 is sent as
    // kScrapAddress, followed by the alert.
    if (code > kAlertCodeOffset) {
        SendScrap(notifier, m_hWnd, static_cast<ScrapCode>(code - kAlertCodeOffset), text);
        SendMessage(notifier, Wmz().showAlertMessage, 0, 0);
    } else {
        SendScrap(notifier, m_hWnd, static_cast<ScrapCode>(code), text);
    }
}

void CZuntCaptureWnd::ShowMiniSnabber(bool show)
{
    // Tips are closed only when hiding, not when showing.
    if (!show)
        CloseGuideTips();
    if (HWND notifier = Notifier())
        SendMessage(notifier, Wmz().miniSnabberShow, show ? 1 : 0, 0);
}

} // namespace zunt
