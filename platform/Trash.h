// Moving entries to the desktop trash through GIO: the freedesktop.org trash that file managers
// share, the home trash for entries on the home file system and the volume's own trash
// (".Trash-UID" at its top) elsewhere, as GIO decides. Each trashed entry gets a ".trashinfo"
// record with its original location, so a file manager (or `gio trash --restore`) can put it
// back.
//
// Nothing here ever deletes an entry for good: where the trash refuses (no trash on that
// volume, no permission, the entry already gone), the entry stays where it is and the call
// returns false.
#pragma once

#include <functional>
#include <string>

class CWnd;

// Moves the entry at the absolute `path`, taken byte for byte, to the trash; a symbolic link
// goes itself, never its target. True when the entry is in the trash; false when the trash
// refused or the path is not absolute, with the trash's reason in `reason` (may be null).
bool MoveToTrash(const std::string& path, std::string* reason = nullptr);

// After this many milliseconds a move still running shows its progress window.
constexpr int kTrashProgressDelayMs = 500;

// The same move for a command of the user: `owner` (may be null) is disabled while it runs and
// the window system's events go on being processed; a move that takes longer than
// kTrashProgressDelayMs (a slow network volume) shows a small window titled `progressTitle`
// over the owner until it ends. A move cannot be cancelled halfway: it is one rename. Returns
// as MoveToTrash.
bool MoveToTrashWithProgress(const std::string& path, CWnd* owner, const char* progressTitle,
                             std::string* reason = nullptr);

// Tests: replaces the move of both functions (run on a worker thread by
// MoveToTrashWithProgress); an empty function puts GIO's back.
void SetTrashForTesting(std::function<bool(const std::string& path, std::string* reason)> trash);
