#pragma once
// The protected folders: their files are never deleted, moved, linked or
// cloned. Kept in the settings as "ProtectedFolders", a string of the
// folders' bytes, each percent-encoded, separated by ";". The list in use
// lives here for the session, so a store that cannot save still protects
// what the user listed until the program ends.

#include <functional>
#include <string>
#include <vector>

// The list in use.
const std::vector<std::string>& ProtectedFolders();
// Reads the list from the settings (throws ESettingsError for a value of
// the wrong kind; the list in use is then left as it was) and tells the
// listeners.
void LoadProtectedFolders();
// Uses and stores folders, and tells the listeners.
void SetProtectedFolders(std::vector<std::string> folders);
// Called with the list whenever it changes; returns an id for
// StopListening.
int ListenToProtectedFolders(std::function<void(const std::vector<std::string>&)> listener);
void StopListening(int id);

// The stored form and back; bad parts are left out.
std::string EncodeFolderList(const std::vector<std::string>& folders);
std::vector<std::string> DecodeFolderList(const std::string& text);
