/*
 * Fills each empty slot of the shared panel factory with a maker for the notifier's own panel; a
 * slot that is already set is kept.
 */
#include "NotiPanelsInstall.h"

#include "CMyBoardWindow.h"
#include "CMyBoxWindow.h"
#include "CMyCommentWindow.h"
#include "CMyMiniSnabber.h"

void InstallNotifierPanels()
{
    NotiPanelFactory& f = PanelFactory();
    // Each maker builds a new panel only when it is called.
    if (!f.boxes)
        f.boxes = [] { return std::make_unique<CMyBoxWindow>(); };
    if (!f.board)
        f.board = [] { return std::make_unique<CMyBoardWindow>(); };
    if (!f.comments)
        f.comments = [] { return std::make_unique<CMyCommentWindow>(); };
    if (!f.mini_bar)
        f.mini_bar = [] { return std::make_unique<CMyMiniSnabber>(); };
}
