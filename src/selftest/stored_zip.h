// The stand-in tar of the update checks: a folder written as a zip of stored
// entries, and such a zip unpacked again into a folder.
#pragma once

#include <string>

namespace ferrolin {

// dir and everything below it as a stored zip at out: dir's own entry first,
// then depth first, a folder's entry before its contents. 0 when written; 1
// when it cannot be written or does not fit the format, or when anything in
// the tree cannot be read whole: a file or folder the user may not read, a
// path of PATH_MAX bytes or more, or anything but a folder or a regular file
// (a symbolic link, a FIFO, a socket, a device). Each of those is named on
// standard error as "stand-in tar: cannot read PATH: REASON". Nothing is
// written on failure.
int write_stored_zip(const std::string& out, const std::string& dir);

// Every local record of the zip, in order, into dir. 0 when all were
// written; else 1 with "stand-in tar: ..." on standard error, the entries
// before the failing one kept. An entry is never written through a symbolic
// link below dir, nor into a file already at its name, which is replaced.
int unpack_stored_zip(const std::string& zip, const std::string& dir);

}  // namespace ferrolin
