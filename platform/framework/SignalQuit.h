#pragma once

// The signals a terminal or a session manager ends a program with (SIGINT from Ctrl+C, SIGTERM,
// SIGHUP when the terminal goes) turned into the program's own quit: the watched thread's message
// loop receives WM_QUIT with the exit code 128 + the signal, so that the shut-down a program runs
// when it ends by itself (its exit handlers: the web engine's profile goes with them) runs for a
// signal too. The default action would end the process on the spot.

#include <platform/base/Types.h>

namespace fw {

class SignalQuit {
public:
    // From now on the three signals quit the calling thread's message loop. Idempotent; a later
    // call from another thread moves the quit there. False when the watcher could not be set up
    // (the signals then keep their default action).
    static bool Watch();
    // The watcher thread ends; the signals stay caught (and are dropped from then on), so that one
    // arriving during the shut-down cannot cut it short.
    static void Stop();
};

} // namespace fw
