#pragma once

// How often the member uses the notifier's buttons and which settings are on, by usage
// identifier; uploaded to the service hourly and when the main window closes, and started again
// from zero after each upload that the service took. Process-wide, used on the UI thread only.

#include <ZuntNotiClient/connection/CServiceEndpoints.h>
#include <platform/base/Types.h>

#include <string>

class UsageCounters {
public:
    static constexpr int kFirstId = 1;
    static constexpr int kLastId = 59;

    // The settings counts.
    static constexpr int kStartupValue = 52;
    static constexpr int kAutoLogin = 53;
    static constexpr int kToolbarOnly = 54;
    static constexpr int kMiniBarOnly = 55;
    static constexpr int kToolbarAndMiniBar = 56;
    static constexpr int kButtonTypeZero = 57;
    static constexpr int kButtonTypeOther = 58;

    // Identifiers outside 1 to 59 are counted but never sent or reset.
    static void Count(int id);
    static int Get(int id);
    static bool AnyUsed();
    // The 59 counts joined by commas; empty when nothing was counted.
    static std::string Format();
    static void Reset();
    // Counts the settings that are on (identifiers 52 to 58) from the registry.
    static void CountSettings();

    // How long an upload may hold the notifier's UI thread (at the hour and when the main window
    // closes, where the member waits for the program to end), however the statistics page drips:
    // past it the upload is dropped and the counts are kept for the next one.
    static constexpr win::DWORD kUploadDeadlineMs = 3000;

    // Sends the list to the statistics page and takes the sent counts off when the service
    // answered 200 with a body. Nothing is sent when nothing was counted. TRUE when taken. The
    // request runs on a worker for at most kUploadDeadlineMs while the calling thread answers its
    // windows (RunAnswering).
    static win::BOOL Upload(const CServiceEndpoints& endpoints);
    static win::BOOL Upload() { return Upload(CServiceEndpoints::Load()); }
};
