// `quarrion report ... --disk-usage`: every format shows disk usage, named
// as such, in place of the apparent size (XML: an allocatedSize element beside
// it), and a database that holds no disk usage reports apparent sizes with a
// note saying so.

#include "cli/command_line.h"
#include "platform/file_system.h"
#include "platform/temporary_file.h"
#include "store/database.h"
#include "command_line_fixture.h"
#include "test_support.h"
#include "xlsx_reader.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <functional>
#include <regex>

namespace quarrion {
namespace {

using test::TempDir;

// What a report file says about its largest record (the scanned folder,
// first in every size order) and how it names the size it shows.
struct ReportReading {
    std::string heading;     // the bytes column's heading
    std::int64_t bytes = 0;  // the largest record's bytes in that column
};

// strtoll() gives 0 for text without a leading number, so an empty value fails the comparison with
// the expected size instead of throwing.
std::int64_t number(const std::string& text) { return std::strtoll(text.c_str(), nullptr, 10); }

ReportReading readHtml(const std::string& file) {
    const std::string text = test::readFile(file);
    std::smatch heading, bytes;
    // [^<]* cannot run past a tag, so the match is the first heading that ends in (Bytes),
    // whichever name it has.
    EXPECT_TRUE(std::regex_search(text, heading, std::regex("<STRONG>([^<]*\\(Bytes\\))</STRONG>"))) << text;
    // The first cell holding nothing but digits is the byte count of the first record.
    EXPECT_TRUE(std::regex_search(text, bytes, std::regex("<td> (\\d+) </td>"))) << text;
    // The page writes the heading with &nbsp;, which is turned into plain spaces so that it
    // compares with the names in kFormats.
    return {std::regex_replace(std::string(heading[1]), std::regex("&nbsp;"), " "), number(bytes[1])};
}

ReportReading readCsv(const std::string& file) {
    const std::string text = test::readFile(file);
    std::smatch m;
    // In this regex syntax the dot does not match \r or \n, so .* stays within the header line.
    // The second group is then the second field of the line right after it.
    EXPECT_TRUE(std::regex_search(text, m, std::regex("^\"Path\",\"([^\"]*)\".*\r\n\"[^\"]*\",\"(\\d+)\""))) << text;
    return {m[1], number(m[2])};
}

ReportReading readXlsx(const std::string& file) {
    const auto sheet = test::zipMember(file, "xl/worksheets/sheet1.xml");
    EXPECT_TRUE(sheet.has_value()) << file;
    // A failed EXPECT does not leave the function, so this return keeps the empty optional from
    // being dereferenced.
    if (!sheet) return {};
    auto cells = test::sheetCells(*sheet);
    EXPECT_TRUE(cells["B4"].isNumber);
    // Row 3 holds the headings and row 4 the first record; column B has the bytes.
    return {cells["B3"].text, number(cells["B4"].text)};
}

// The XML report has no heading: its root path element's allocatedSize
// (when there is one) stands for the disk usage, sizeBytes for the size.
ReportReading readXml(const std::string& file) {
    pugi::xml_document doc;
    EXPECT_TRUE(doc.load_file(file.c_str())) << file;
    const pugi::xml_node top = doc.child("root").child("path");
    // The element's presence alone decides the name returned. A report that wrongly carries
    // allocatedSize therefore fails on the heading, even when its number is right.
    if (const pugi::xml_node allocated = top.child("allocatedSize"))
        return {"allocatedSize", number(allocated.text().get())};
    return {"sizeBytes", number(top.child("sizeBytes").text().get())};
}

struct FormatCase {
    const char* format;
    const char* sizeHeading;
    const char* diskUsageHeading;
    // One signature for the four readers lets the tests loop over the formats without a branch for
    // each.
    std::function<ReportReading(const std::string&)> read;
};

const FormatCase kFormats[] = {
    {"html", "Size (Bytes)", "Disk Usage (Bytes)", readHtml},
    {"csv", "Size (Bytes)", "Disk Usage (Bytes)", readCsv},
    {"xlsx", "Size (bytes)", "Disk Usage (bytes)", readXlsx},
    {"xml", "sizeBytes", "allocatedSize", readXml},
};

class ReportDiskUsage : public test::CommandLineTest {
protected:
    void SetUp() override {
        test::writeFile(home / "settings.ini", "");
        // Runs after the members are built, so the tree already has its files when it is scanned.
        ASSERT_EQ(quarrion({"scan", tree.path(), "--db", db, "--no-owners"}).status, kExitOk);
    }
    std::int64_t apparentSize() const {
        // The linked file counts once for each of its three names and the sparse file with its
        // full length, holes included. Disk usage counts neither of these in that way.
        return test::DiskUsageTree::kSparseSize + 3 * test::DiskUsageTree::kLinkedSize + 10 + 30000;
    }
    TempDir tree, work;
    // Members are built in the order they are declared: usage needs tree, and db needs work, so
    // both folders must stay above them.
    test::DiskUsageTree usage{tree.path()};
    std::string db = work / "scan.db";
};

TEST_F(ReportDiskUsage, EachFormatShowsDiskUsageOnlyWhenAskedAndNamesIt) {
    const std::int64_t du = test::duBytes(tree.path());
    // The two totals must lie far apart, or a report showing the wrong one could pass the
    // comparisons below.
    ASSERT_LT(du, apparentSize() / 4) << "the sparse file and the links make them part";
    for (const FormatCase& c : kFormats) {
        SCOPED_TRACE(c.format);
        for (bool diskUsage : {false, true}) {
            // The two modes write to different names, so a run that wrote nothing could not pass
            // on the file of the run before.
            const std::string out = work / (std::string("report-") + (diskUsage ? "du." : "size.") + c.format);
            std::vector<std::string> args = {"report", c.format, "--db", db, "--detailed", "-o", out};
            if (diskUsage) args.push_back("--disk-usage");
            const auto result = quarrion(args);
            ASSERT_EQ(result.status, kExitOk) << result.err;
            // This database holds disk usage, so the note about apparent sizes must not appear.
            EXPECT_EQ(result.err, "");
            const ReportReading reading = c.read(out);
            EXPECT_EQ(reading.heading, diskUsage ? c.diskUsageHeading : c.sizeHeading);
            EXPECT_EQ(reading.bytes, diskUsage ? du : apparentSize());
        }
    }
}

TEST_F(ReportDiskUsage, TheXmlReportKeepsItsSizesAndGainsAllocatedSizeOnEveryFolder) {
    const std::string out = work / "r.xml";
    ASSERT_EQ(quarrion({"report", "xml", "--db", db, "--disk-usage", "-o", out}).status, kExitOk);
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_file(out.c_str()));
    const pugi::xpath_node_set folders = doc.select_nodes("//path");
    ASSERT_EQ(folders.size(), 3u) << "the tree, links/ and sub/";
    for (const pugi::xpath_node& folder : folders) {
        const std::string path = folder.node().child_value("pathName");
        SCOPED_TRACE(path);
        const std::vector<std::string> children = [&] {
            std::vector<std::string> names;
            for (const pugi::xml_node child : folder.node().children()) names.push_back(child.name());
            return names;
        }();
        // Only the first four children are compared, because the elements after them, such as the
        // paths of subfolders, differ from folder to folder.
        EXPECT_EQ(std::vector<std::string>(children.begin(), children.begin() + 4),
                  (std::vector<std::string>{"pathName", "sizeBytes", "size", "allocatedSize"}));
        // Each folder is measured by itself from its own pathName, so a wrong total in a subfolder
        // shows even when the root's is right.
        EXPECT_EQ(number(folder.node().child_value("allocatedSize")), test::duBytes(path));
    }
    // first() goes by document order, so this is the scanned folder, and its sizeBytes stays the
    // apparent size despite --disk-usage.
    EXPECT_EQ(number(folders.first().node().child_value("sizeBytes")), apparentSize());
}

TEST_F(ReportDiskUsage, ADatabaseWithoutDiskUsageReportsApparentSizesAndSaysSo) {
    // Disk usage can be absent in two ways: the column does not exist, or it exists and holds only
    // NULL. Both must give the same note and the same sizes.
    const struct {
        const char* what;
        const char* change;
    } olderFiles[] = {
        // Such a file had no index of subfolders either (it holds the column).
        {"written before the column", "DROP INDEX details_subfolders; ALTER TABLE details DROP COLUMN allocatedSize"},
        {"loaded from such a file", "UPDATE details SET allocatedSize = NULL"},
    };
    for (const auto& older : olderFiles) {
        SCOPED_TRACE(older.what);
        const std::string oldDb = work / "old.db";
        // Each case starts from a fresh copy. The UPDATE of the second needs the column that the
        // first one dropped.
        copyFileReplacing(db, oldDb, kPrivateFileMode);
        {
            Database file;
            file.open(oldDb);
            file.execute(older.change);
        }
        for (const FormatCase& c : kFormats) {
            SCOPED_TRACE(c.format);
            const std::string out = work / (std::string("old.") + c.format);
            const auto result = quarrion({"report", c.format, "--db", oldDb, "--disk-usage", "-o", out});
            // The absence of disk usage is no failure: the report is written, the status is
            // kExitOk and the note goes to the error output.
            ASSERT_EQ(result.status, kExitOk) << result.err;
            EXPECT_EQ(result.err, "quarrion: " + oldDb +
                                      " holds no disk usage (it was written before disk usage was recorded): "
                                      "the report shows apparent sizes\n");
            const ReportReading reading = c.read(out);
            // The heading must follow the numbers shown, not the flag given. For XML this means
            // that there is no allocatedSize element, since readXml() would otherwise return that
            // name.
            EXPECT_EQ(reading.heading, c.sizeHeading);
            EXPECT_EQ(reading.bytes, apparentSize());
        }
    }
}

}  // namespace
}  // namespace quarrion
