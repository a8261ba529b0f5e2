#include "CNotiClientApp.h"

// The one application object, made by static initialisation after the registered messages.
CNotiClientApp theApp;

int main() { return fw::AppMain(theApp); }
