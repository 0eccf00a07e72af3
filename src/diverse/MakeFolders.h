#pragma once
// Creating a folder with the folders above it.

#include <string>

// Creates folder and the missing folders above it, each 0700. A final '/'
// is allowed; "" asks for nothing. 0, or the errno of what failed
// (ENOTDIR when a part is not a folder).
int MakeFolders(const std::string& folder);
