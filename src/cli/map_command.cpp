/*
 * Draws the map of one scanned folder as SVG or PNG, on request coloured by comparison with an
 * earlier scan. The command checks the options, the database and the output name before it draws,
 * as drawing is the costly part. It then settles the folder key and the size measure, lays out one
 * picture for both formats, and encodes it in memory. The output file is opened last, so a failure
 * while drawing leaves the output untouched.
 */
#include "cli/map_command.h"

#include "cli/command_line.h"
#include "display/map_picture.h"
#include "export/map_svg.h"
#include "export/png_image.h"
#include "platform/file_system.h"
#include "platform/path_parts.h"
#include "platform/output_file.h"
#include "store/scan_comparison.h"
#include "store/scan_file_check.h"
#include "store/size_measure.h"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <exception>
#include <memory>
#include <optional>

namespace quarrion {
namespace {

constexpr int kDefaultWidth = 1600, kDefaultHeight = 1000;
// Both sides must lie in this range, ends included, which bounds a picture to 8192 x 8192, or
// 67,108,864 pixels.
constexpr int kMinSide = 16, kMaxSide = 8192;

// Here size is the text as typed, while width and height hold the defaults until parseSize
// replaces them. An empty folder stands for the scanned folder, an empty compare for no
// comparison.
struct MapOptions {
    std::string database, folder, compare, output, size;
    bool diskUsage = false;
    int width = kDefaultWidth, height = kDefaultHeight;
    bool svg = false;
};

const std::vector<std::string> kMapColumns = {"drive", "fullPath", "fileName", "extension", "size",
                                              "isFolder", "parentFolder"};

// "WxH" with whole numbers in range; false otherwise.
bool parseSize(const std::string& text, int& width, int& height) {
    // Splits at the first x, and each part must then be a number to its last character: "800x600"
    // passes, but "800x600x2" fails because "600x2" is left for the height. A width may already be
    // stored when the height fails, so the values count only when the result is true.
    const std::size_t x = text.find_first_of("xX");
    if (x == std::string::npos) return false;
    const auto number = [](std::string_view digits, int& value) {
        const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
        return ec == std::errc() && end == digits.data() + digits.size() && value >= kMinSide && value <= kMaxSide;
    };
    const std::string_view all(text);
    return number(all.substr(0, x), width) && number(all.substr(x + 1), height);
}

std::optional<std::string> parseMapOptions(const std::vector<std::string>& args, MapOptions& options) {
    std::optional<std::string> error;
    for (std::size_t i = 0; i < args.size() && !error; ++i) {
        const std::string& arg = args[i];
        if (takeOptionValue(args, i, "--db", options.database, error) ||
            takeOptionValue(args, i, "--folder", options.folder, error, "a folder") ||
            takeOptionValue(args, i, "--size", options.size, error, "WxH") ||
            takeOptionValue(args, i, "--compare", options.compare, error) ||
            takeOptionValue(args, i, "-o", options.output, error) ||
            takeOptionValue(args, i, "--output", options.output, error))
            continue;
        if (arg == "--disk-usage")
            options.diskUsage = true;
        else if (arg.size() > 1 && arg[0] == '-')
            error = "unknown option " + arg;
        else
            error = "unexpected word " + arg;
    }
    if (error) return error;
    if (options.database.empty()) return std::string("map needs --db FILE");
    if (options.output.empty()) return std::string("map needs -o OUT.png, -o OUT.svg or -o -");
    if (!options.size.empty() && !parseSize(options.size, options.width, options.height))
        return "--size needs WxH, each from " + std::to_string(kMinSide) + " to " + std::to_string(kMaxSide) +
               " pixels, not " + options.size;
    if (!options.folder.empty() && options.folder[0] != '/')
        return "--folder needs an absolute path, not " + options.folder;
    // Standard output has no name to tell the format from, so it gets SVG. Otherwise the ending
    // decides, in upper or lower case, and svg left false means PNG.
    if (options.output == "-" || endsWithIgnoringCase(options.output, ".svg"))
        options.svg = true;
    else if (!endsWithIgnoringCase(options.output, ".png"))
        return "cannot tell the picture format from " + options.output + ": its name must end in .png or .svg";
    return std::nullopt;
}

// Expects a key ending in "/". The first query finds a folder by any entry directly inside it; the
// second finds an empty folder, which no row names as its parent, by its own row.
bool holdsFolder(Database& db, const std::string& folderKey) {
    const PathView folder(folderKey);
    return !isNull(db.scalar("SELECT 1 FROM details WHERE parentFolder = ?1 LIMIT 1", {folderKey})) ||
           !isNull(db.scalar("SELECT 1 FROM details WHERE drive = ? AND fullPath = ? AND isFolder = 1",
                             {std::string(folder.drive()), std::string(folder.pathAfterDrive())}));
}

}  // namespace

int runMapCommand(const std::vector<std::string>& args, const ProgramFolder&) {
    MapOptions options;
    if (auto error = parseMapOptions(args, options)) return failWithUsage(*error);
    Database db;
    if (auto problem = openScanDatabaseForReading(db, options.database, kMapColumns)) return failWithMessage(*problem);
    const bool toStandardOutput = options.output == "-";
    if (!toStandardOutput) {
        // Found out now, a folder given as output costs no drawing time; the message uses the
        // system's own text for EISDIR.
        if (folderExists(options.output))
            return failWithMessage("cannot write " + options.output + ": " + std::strerror(EISDIR));
        // Both the drawn scan and the one compared with are inputs, so neither may be overwritten
        // by the picture.
        for (const std::string& input : {options.database, options.compare})
            if (!input.empty() && namesSameFile(input, options.output))
                return failWithMessage("cannot write " + options.output + ": it is the scan database " + input);
    }

    std::string picture;
    try {
        std::string folderKey = options.folder;
        if (folderKey.empty()) {
            try {
                folderKey = scannedFolder(db);
            } catch (const ComparisonError& e) {
                return failWithMessage("cannot draw the map of " + options.database + ": " + e.what());
            }
        } else if (folderKey.back() != '/') {
            // Folder keys end in "/", so "/srv/data" must become "/srv/data/" before it is looked
            // up.
            folderKey += '/';
        }
        if (!holdsFolder(db, folderKey))
            return failWithMessage("cannot draw the map of " + options.folder + ": " + options.database +
                                   " holds no such folder");
        // The database is asked about disk usage only when the option wants it; otherwise NoRows
        // merely fills the argument.
        const SizeMeasure measure = shownSizeMeasure(options.diskUsage, options.diskUsage ? diskUsageRecords(db)
                                                                                         : DiskUsageRecords::NoRows);
        if (options.diskUsage && measure != SizeMeasure::DiskUsage)
            writeNote(options.database + " holds no disk usage (it was written before disk usage was recorded): "
                      "the map shows apparent sizes");

        // Declared outside the branch below because the comparison keeps a pointer to this scan's
        // database, which must stay open until the picture is made.
        std::unique_ptr<SavedScan> saved;
        std::optional<MapComparison> comparison;
        if (!options.compare.empty()) {
            try {
                saved = std::make_unique<SavedScan>(options.compare, scannedFolder(db));
                saved->setSizeMeasure(measure);
            } catch (const std::exception& e) {
                return failWithMessage("cannot compare with " + options.compare + ": " + e.what());
            }
            // Takes the measure that the saved scan reports after being set, which need not be the
            // one asked for.
            comparison = MapComparison{&saved->database(), saved->sizeMeasure()};
        }
        MapSource source(db, measure);
        const MapPicture map = makeMapPicture(source, folderKey, options.width, options.height, comparison);
        // SVG is built from the rectangles' tree and their colours, PNG from the finished pixels,
        // both out of the same layout.
        picture = options.svg ? mapSvg(map.tree, map.colours) : encodePng(map.pixels, map.tree.width, map.tree.height);
    } catch (const std::exception& e) {
        return failWithMessage("cannot draw the map of " + options.database + ": " + e.what());
    }

    // Kept apart from the drawing above so that a write failure is not reported as a failure to
    // draw the map.
    try {
        OutputFile file(options.output);
        file.write(picture);
        file.commit();
    } catch (const std::exception& e) {
        return failWithMessage(e.what());  // it names the file and the reason
    }
    return kExitOk;
}

}  // namespace quarrion
