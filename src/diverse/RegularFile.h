#pragma once
// Opening a file that is to be read whole: only a regular file is, and the
// open never blocks on the way (a named pipe without a writer, a device).

#include <string>
#include <sys/stat.h>

#include "diverse/FileDescriptor.h"

// Opens fileName for reading, non-blocking, and keeps it only if fstat
// says it is a regular file; the descriptor is then made blocking again
// and *st holds what fstat said. On failure an invalid TFd, with *error
// the errno of the open or fstat, or 0 when the file is there but is no
// regular file (a folder, a named pipe, a device).
TFd OpenRegularFile(const std::string& fileName, struct stat* st, int* error);
