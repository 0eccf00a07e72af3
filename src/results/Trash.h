#pragma once
// The desktop's trash, as freedesktop.org desktops share it: a trash
// folder holds files/ (the trashed files) and info/ (one
// NAME.trashinfo per file, with its original Path, percent-encoded, and
// its DeletionDate).
//
// A file goes to the trash on its own file system, by a rename, never by
// a copy: the home trash ($XDG_DATA_HOME/Trash, by default
// ~/.local/share/Trash) when it lies on the file's file system, else the
// trash at the top of the file's mount: $topdir/.Trash/$uid when
// $topdir/.Trash is a folder (not a link) with the sticky bit, otherwise
// $topdir/.Trash-$uid. Missing trash folders are created (mode 0700).
// The home trash can share the file's file system and still refuse the
// rename (EXDEV: the file is reached through a bind mount, or the home
// trash is); the trash at the top of the file's own mount is taken then.
// That top is found by the mount id, so a bind mount's own top counts.

#include <ctime>
#include <string>
#include <string_view>
#include <sys/types.h>

#include "diverse/FileDescriptor.h"
#include "diverse/PercentEncoding.h"

// Where a trashed file went: the file in files/ and its info file.
struct TTrashedFile {
  std::string File;
  std::string Info;
};

// An open trash: its files/ and info/ folders, and the folder of the
// trashed files as the info file's Path gives it (absolute for the home
// trash, relative to the mount's top for a mount's trash).
struct TTrashPlace {
  TFd Files;
  TFd Info;
  std::string FilesPath;     // ends with '/'
  std::string InfoPath;      // ends with '/'
  std::string FolderInInfo;  // "" or ending with '/'
  bool Home = false;         // the home trash, not a mount's
};

// $XDG_DATA_HOME/Trash (an absolute XDG_DATA_HOME only), else
// $HOME/.local/share/Trash; "" without a home.
std::string HomeTrashFolder();

// Opens the trash for the files of folder, which lie on device dev,
// creating what is missing: the home trash when home allows it and it
// lies on that file system, else the trash at the top of folder's mount.
// Returns 0, or an errno: EXDEV when no trash can be had on that file
// system.
int OpenTrashFor(const std::string& folder, dev_t dev, TTrashPlace& place, bool home = true);

// The content of an info file.
std::string TrashInfoText(std::string_view encodedPath, std::time_t deletedAt);
