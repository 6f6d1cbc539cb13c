#pragma once
// The comparison report: one line per folder of two scans, with its size
// before, after and the change (store/scan_comparison.h), in the order given.
//
// CSV: the header "Path","Before","After","Change", then one line per
// folder; sizes are plain byte counts, a folder missing from one scan has
// that field empty (new: Before empty; removed: After empty). Every field is
// quoted as the CSV size report quotes. HTML: the page of the HTML size
// report with the columns Path, Before, After, Change (bytes and readable
// size), a missing side shown as "new" or "removed". Both are UTF-8, paths
// shown as the size reports show them; lines end in CR LF. JSON: one object
// per folder and line (LF), {"path", "before", "after", "change"}, sizes in
// bytes and null for a missing side, the path valid UTF-8 as in the CSV.
// The output is written as ReportFile writes it (a file under a temporary
// name put in place by end(); "-" is standard output).

#include "export/report_file.h"
#include "store/scan_comparison.h"

#include <memory>
#include <string>

namespace quarrion {

// What the report compares, for the HTML report's title.
struct ComparisonHeading {
    std::string oldScan, newScan;  // the database files as given
    std::string folder;            // the folder key compared (bytes)
    std::int64_t nowUnixSeconds = 0;
};

class ComparisonWriter {
public:
    virtual ~ComparisonWriter() = default;
    // Creates the temporary file. Throws AppError.
    virtual void begin(const ComparisonHeading& heading) = 0;
    virtual void write(const FolderChange& change) = 0;
    // Puts the file in place. Throws AppError (the target is then untouched).
    virtual void end() = 0;
};

enum class ComparisonFormat { Csv, Html, Json };

// The writer of format into path.
std::unique_ptr<ComparisonWriter> makeComparisonWriter(ComparisonFormat format, std::string path);

}  // namespace quarrion
