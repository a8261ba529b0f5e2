// zunt-service: the loopback stand-in for the service's web side and its notification server.
// Prints one JSON line with the ports it bound, then serves until SIGTERM or SIGINT.

#include <tools/service/ServiceCore.h>
#include <tools/service/board/BoardRoutes.h>
#include <tools/service/update/UpdateRoutes.h>
#include <tools/service/upload/UploadLog.h>
#include <tools/service/upload/UploadRoutes.h>

#include <csignal>
#include <cstdio>
#include <iostream>

int main(int argc, char** argv)
{
    service::ServiceOptions options;
    std::string error;
    if (!service::ParseOptions(argc, argv, &options, &error)) {
        std::cerr << "zunt-service: " << error << '\n';
        return 2;
    }
    // Blocking SIGTERM and SIGINT before any server thread exists lets later threads inherit the
    // mask, so the signals stay pending until sigwait below takes them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    // A write to a socket whose peer has left then fails with an error instead of ending the
    // process.
    signal(SIGPIPE, SIG_IGN);

    service::ServiceCore core(options);
    // Routes are added before Start so the server sees them from its first request.
    if (!options.updateFolder.empty())
        AddUpdateRoutes(core.WebServer(), options.updateFolder);
    // set_mount_point refuses a path that is not a directory; that exits with code 2, like a bad
    // option.
    if (!options.samplesFolder.empty() && !core.WebServer().set_mount_point("/samples", options.samplesFolder)) {
        std::cerr << "zunt-service: " << options.samplesFolder << " is not a folder\n";
        return 2;
    }
    zunt::service::UploadLog uploads;
    zunt::service::AddUploadRoutes(core.WebServer(), uploads);
    zunt::service::AddBoardRoutes(core.WebServer());
    if (!core.Start(&error)) {
        std::cerr << "zunt-service: " << error << '\n';
        return 1;
    }
    // endl flushes, so a reader of the pipe gets the ready line at once.
    std::cout << core.ReadyLine().dump() << std::endl;
    int received = 0;
    sigwait(&stopSignals, &received);
    core.Stop();
    return 0;
}
