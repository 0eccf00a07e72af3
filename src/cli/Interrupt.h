#pragma once
// Ctrl-C for quillmere-find: the first asks the search to stop, the second
// ends the program at once (exit status 130).

// Installs the SIGINT handler.
void InstallInterruptHandler();

// Whether Ctrl-C asked for a stop.
bool StopRequested();

// Whether stderr ends in a progress line, which a second Ctrl-C clears
// before the program ends.
void SetProgressLineShown(bool shown);
