#pragma once

// The one creatable class of the notifier's COM local server, ZuntSensNet, the receiver of the
// network events, and the five subscriptions that bring them. The receiver only records the
// network state and tells the main window; the main window signs out and in.

#include <platform/com/ClassFactory.h>

inline constexpr win::CLSID CLSID_ZuntSensNet = {
    0x7F5CC945, 0xF0D6, 0x448F, {0xAE, 0xC1, 0x68, 0x61, 0xD0, 0xBA, 0x57, 0xA0}};
inline constexpr win::IID IID_IZuntSensNet = {
    0x4D5EED6C, 0xC64B, 0x45DB, {0xA0, 0x02, 0x60, 0x1E, 0x2C, 0xD0, 0x2E, 0x99}};

// The class object, with its first reference.
win::IClassFactory* CreateZuntSensNetFactory();

// One of the subscriptions the notifier stores.
struct SensSubscriptionRow {
    const char* id; // registry text form
    const char* name;
    const char* method;
};
inline constexpr SensSubscriptionRow kSensSubscriptions[] = {
    {"{5BF03D25-149B-4347-B1FC-594A9E2D9359}", "Zunt Subscription to SENS NetAlive Event", "ConnectionMade"},
    {"{DD976178-9FD5-4802-A7EF-5AFEAF5B74F0}", "Zunt Subscription to SENS NetAliveNoQOCInfo Event",
     "ConnectionMadeNoQOCInfo"},
    {"{72FE11DF-3A53-4642-BB20-F7892736827E}", "Zunt Subscription to SENS NetLost Event", "ConnectionLost"},
    {"{2F94EA28-89A1-4B94-83C9-C041EE2C667C}", "Zunt Subscription to SENS DestinationReachable Event",
     "DestinationReachable"},
    {"{7C43E1F6-C075-4DAF-932B-4F13AE8367BD}", "Zunt Subscription to SENS DestinationReachableNoQOCInfo Event",
     "DestinationReachableNoQOCInfo"},
};

// How long after a sign-out for a lost network the sign-in waits: the network that just came
// back gets a moment to settle. Waited by a timer, never by a sleep on the UI thread.
inline constexpr win::UINT kReloginDelayMs = 100;

// Stores the five subscriptions, in order: TRUE when all are stored. A row that fails stops
// the storing; the rows stored before it stay. Needs the class object registered in this process.
win::BOOL RegisterSubscription();
// Removes them, in order: TRUE when all are removed; a failure stops at that row.
win::BOOL UnregisterSubscription();
