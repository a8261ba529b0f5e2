#pragma once

// Puts the notifier's own panels (box tree, billboard, comment panel, mini bar) into the panel
// factory, leaving alone any member already set.
void InstallNotifierPanels();
