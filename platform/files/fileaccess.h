// Keeping who may do what with a file when a new file takes its place, for every program
// that replaces a user's file by renaming a new one over it. Plain POSIX: no Qt.
#pragma once

#include <sys/stat.h>

namespace win {

/// Gives `replacement` (a new file, open for writing) the owner and group of `original` (an
/// open descriptor of the file it replaces, whose status is `st`), then every extended
/// attribute of it, its access control list (`system.posix_acl_access`) among them, then its
/// permission bits: with an access list the group bits are the list's mask, so setting them
/// after the list leaves the mask as it was. An access list that `replacement` inherited from
/// its folder's default list and `original` lacks is taken away; an attribute the system put
/// on the new file by itself (a security label) counts as kept when it holds the original's
/// value. False when any of it cannot be kept: the caller must then not put `replacement` in
/// place, rather than widen or narrow access.
bool KeepFileAccess(int original, const struct stat& st, int replacement);

}  // namespace win
