#pragma once

// The parts of the main window that are not built yet, as small stand-ins: they keep the state
// the main window reads back (visible, ready, the watcher's state) and write every request they
// get into one log, "Part.Request arguments", which tests read. The sign-in road runs through
// them for real: the login stand-in signs in on the web with its entries and hands the account
// to the sign-in stand-in, which reports the web sign-in done to the main window at once.

#include "NotiPanels.h"

#include <string>
#include <vector>

std::vector<std::string>& StandInLog();

// The login stand-in's member ID and password, as the member would type them.
void SetStandInLoginEntries(const std::string& member, const std::string& password);
// Makes every stand-in HTML dialog ready (as once signed in) or lets them follow the connection.
void SetStandInDialogsReady(bool ready);
// What the next stand-in options sheet answers.
void SetStandInOptionsResult(bool ok);

std::unique_ptr<IHtmlDialog> MakeStandInHtmlDialog(HtmlKind kind, CMyMainWindow* main);
std::unique_ptr<ILoginPanel> MakeStandInLoginPanel();
std::unique_ptr<IBoxPanel> MakeStandInBoxPanel();
std::unique_ptr<IBoardWindow> MakeStandInBoard();
std::unique_ptr<ICommentPanel> MakeStandInCommentPanel();
std::unique_ptr<IMiniBar> MakeStandInMiniBar();
std::unique_ptr<IOptionsSheet> MakeStandInOptionsSheet();
std::unique_ptr<IUpdateCheck> MakeStandInUpdateCheck();
