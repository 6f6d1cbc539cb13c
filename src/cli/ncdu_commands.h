#pragma once
// The ncdu subcommands of the command line.
//
// `quarrion import-ncdu FILE.json|- --db OUT.db`: turns a file written by
// `ncdu -o` (see ncdu_import.h) into a scan database of the template's
// layout with the `nodes` tree of a command-line scan, so the window's
// "Load from Access Database..." opens it. "-" reads standard input. OUT is
// written under a temporary name beside it and renamed into place only when
// the whole file was read: a malformed file ("quarrion: cannot import FILE:
// line L, column C: reason") or any other failure leaves no OUT and no
// temporary behind, and an OUT that was there as it was.
//
// `quarrion export-ncdu --db FILE -o OUT.json`: writes the scan database
// FILE in ncdu's export format (see ncdu_writer.h), for `ncdu -f OUT.json`.
// FILE is checked and opened as `quarrion report` does it, read-only; OUT is
// written through a temporary renamed into place.
//
// Exit status 0 on success; 2 for a usage error (with the usage lines); 1 for
// any other failure with a one-line message on standard error.

#include "platform/program_folder.h"

#include <string>
#include <vector>

namespace quarrion {

int runImportNcduCommand(const std::vector<std::string>& args, const ProgramFolder& folder);
int runExportNcduCommand(const std::vector<std::string>& args, const ProgramFolder& folder);

}  // namespace quarrion
