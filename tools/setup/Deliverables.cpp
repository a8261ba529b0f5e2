#include "Deliverables.h"

const std::vector<Deliverable>& Deliverables()
{
    static const std::vector<Deliverable> table{
        {"ZuntNotiClient.exe", "ZuntNotiClient.exe", 0, false, {}},
        {"ZuntThumbnail.dll", "ZuntThumbnail.dll", 1, true, {}},
        // The band's library writes its browser entries itself, in its DllRegisterServer.
        {"SnabberBand.dll", "SnabberBand.dll", 1, true, {}},
        {"QvImgZunt.dll", "QvImgZunt.dll", 1, true, {}},
        {"ZuntUpdater.exe", "ZuntUpdater.exe", 0, false, {}},
        {"ZuntUninst.exe", "ZuntUninst.exe", 4, false, {}},
    };
    return table;
}
