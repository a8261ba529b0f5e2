#pragma once

// `desktop start`: what a logon does once the session is there: every program named by a value
// of HKEY_LOCAL_MACHINE's and then HKEY_CURRENT_USER's
// "Software\Microsoft\Windows\CurrentVersion\Run" key of the prefix is started, each with its
// command line as written (a quoted program path may hold blanks), in the order the key lists
// its values. One line per value goes to standard output: "started NAME" or "failed NAME: why".
// The result is 0 when every value started. The programs get /dev/null for their standard streams.

int StartSession();
