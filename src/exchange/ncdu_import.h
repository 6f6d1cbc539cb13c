#pragma once
// Turns a file written by `ncdu -o` into a scan database: the rows a scan of
// the same tree writes, fed through the scan's own row writer (see
// scan/scan_row_writer.h) in the order of the file, which is the order ncdu
// met the entries depth first.
//
// What each entry becomes:
// - a folder array: a folder row whose size is the sum of its entries' and
//   whose allocatedSize is its dsize plus its entries', marked complete; the
//   top folder's row too, unless it is a root ("/");
// - a folder that could not be read (read_error): the same, so with no
//   entries it has size 0 and its own blocks, as a scan records a folder it
//   cannot list;
// - an entry excluded by a pattern: nothing, as a scan leaves out what its
//   exclude patterns match;
// - an entry excluded for another reason (another file system, a kernel file
//   system, a firm link): a folder row of size 0 and allocatedSize 0 that is
//   not entered, as a scan records a mount point it does not descend into;
// - any other info object, special files (notreg) among them: a file row of
//   size asize and allocatedSize dsize; a file ncdu could not examine
//   (read_error) gets size 0 and no disk usage, as in a scan;
// - hard links (hlnkc, or nlink above 1) keep their dsize at the first path
//   met of each dev + ino (dev inherited from the folders above when absent)
//   and store 0 at the later ones.
// Times and owners are left empty: ncdu does not record them. A file written
// in ncdu's extended mode (-e) gives mtime as dateModified and uid as the
// owner (its name on this machine).

#include "platform/user_messages.h"
#include "store/scan_database.h"

#include <string>

namespace quarrion {

// Reads the export from fd and writes its rows into database, whose `details`
// must be empty (a database just recreated from the template), then the
// `nodes` tree of a command-line scan of the top folder. Returns the top
// folder's path as the file names it. Throws NcduFormatError for a file not in
// ncdu's format, AppError or DatabaseError for any other failure (two entries
// at one path among them); what was written is then to be thrown away. A
// row that cannot be stored, or a failing disk under the database, is also
// shown through messages.
std::string importNcduExport(int fd, ScanDatabase& database, UserMessages& messages);

// The same into a new scan database file at target, copied from the template
// at templatePath: an output the user names (platform/output_file.h; "-" is
// a file of that name), private to the user, put in place only when the
// import succeeded; on failure nothing is left and target is as it was.
// Throws as above; messages name target, never a temporary.
std::string importNcduToFile(int fd, const std::string& templatePath, const std::string& target,
                             UserMessages& messages);

}  // namespace quarrion
