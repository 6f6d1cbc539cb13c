#pragma once
// `quarrion map --db FILE [--folder PATH] [--size WxH] [--disk-usage]
// [--compare OLD.db] -o OUT.png|OUT.svg|-`: the map of a folder of a scan
// database as a picture, as the window's Map tab draws it.
//
// - FILE is checked as the report command checks it and never changed.
// - PATH (absolute) defaults to the folder the scan holds; the size to
//   1600x1000 pixels, each side from 16 to 8192.
// - --disk-usage sizes the tiles by disk usage (a file without it: apparent
//   sizes, with a note on standard error).
// - --compare colours the tiles by their change since the scan OLD.db of
//   the same folder.
// - The format follows OUT's name; "-" writes the SVG to standard output.
//   OUT is written as every named output is (platform/output_file.h).
// - Exit status 0 when written, 2 for a usage error, 1 for any other failure
//   with one line on standard error.

#include "platform/program_folder.h"

#include <string>
#include <vector>

namespace quarrion {

int runMapCommand(const std::vector<std::string>& args, const ProgramFolder& folder);

}  // namespace quarrion
