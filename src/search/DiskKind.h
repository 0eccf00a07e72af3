#pragma once
// What kind of disk a device is, and how many threads read first blocks
// from it.

#include <sys/types.h>

int DefaultReadThreads();
// Whether device is on a spinning disk (false when unknown), and how many
// threads read first blocks on it: few on a spinning disk, where more
// requests mean more seeks; on a network share (below) 48, to cover the
// round trips; elsewhere enough to keep a solid-state disk's queue full
// (32, or four a core on more than eight cores).
bool IsRotational(dev_t device);
int ReadThreadsFor(dev_t device);

// Whether a file system type (statfs's f_type) is one whose every request
// may cost a round trip to another machine or process: NFS, SMB/CIFS,
// FUSE (sshfs, rclone, glusterfs and the like), 9p, Ceph, AFS, Coda and
// other cluster file systems.
bool IsNetworkFileSystem(unsigned long type);
// Learns whether the file system of the file open as fd is such a share,
// and tells it for its device from then on (any thread). Asked again on
// every call.
bool OnNetworkFileSystem(int fd, dev_t device);
// Whether device was learnt to be on a network share.
bool IsNetworkDevice(dev_t device);

// Test seam: every device counts as a network share (or none is forced).
void SetAllNetworkForTesting(bool on);
