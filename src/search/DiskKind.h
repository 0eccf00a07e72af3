#pragma once
// What kind of disk a device is, and how many threads read first blocks
// from it.

#include <sys/types.h>

int DefaultReadThreads();
// Whether device is on a spinning disk (false when unknown), and how many
// threads read first blocks on it: few on a spinning disk, where more
// requests mean more seeks; elsewhere enough to keep a solid-state disk's
// queue full (32, or four a core on more than eight cores).
bool IsRotational(dev_t device);
int ReadThreadsFor(dev_t device);
