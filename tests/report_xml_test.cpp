// The XML size report: a document whose path elements nest like the scanned
// folders, with the values of each folder as child elements.

#include "display/display_formats.h"
#include "export/size_report.h"
#include "export/xml_report.h"
#include "platform/dates.h"
#include "report_fixture.h"

#include <pugixml.hpp>

#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

namespace quarrion {
namespace {

using test::kDec17At1435;
// Midnight UTC on that day is 1136073600; New York is five hours behind in winter, which adds
// 18000 seconds.
constexpr std::int64_t kJan1Midnight = 1136091600;  // 01/01/2006 00:00:00, New York

class XmlReportTest : public test::ReportTest {
protected:
    // Writes the summary report and parses it back; fails the test when the
    // file is not well-formed.
    bool exportReport(bool includeOwner = true) {
        // The result goes back unchecked because some tests expect false. messages collects what
        // the export tells the user.
        return writeSizeReport(scan.database.db(),
                               {ReportFormat::Xml, ReportDetail::Summary, out, includeOwner, SizeMeasure::Apparent}, nullptr,
                               messages);
    }
    // Loading replaces the earlier content of parsedDoc, so nodes from a previous call must not be
    // used afterwards. Comments have to be asked for, since pugixml drops them by default and the
    // title is one.
    pugi::xml_node parsedRoot() {
        const pugi::xml_parse_result parsed = parsedDoc.load_file(out.c_str(), pugi::parse_default | pugi::parse_comments);
        EXPECT_TRUE(parsed) << parsed.description() << " at " << parsed.offset;
        // Without a root element this is a null node, on which further pugixml lookups give empty
        // results instead of crashing.
        return parsedDoc.child("root");
    }
    // The pathName texts of the path elements directly inside element.
    static std::vector<std::string> childPaths(pugi::xml_node element) {
        // Only direct children are visited, so a folder nested at the wrong depth shows up as a
        // missing or surplus entry.
        std::vector<std::string> paths;
        for (pugi::xml_node child : element.children("path")) paths.push_back(child.child_value("pathName"));
        return paths;
    }
    // Gives the first match in document order, or a null node that tests as false. Where several
    // folders show the same name, the later ones cannot be reached this way.
    static pugi::xml_node childPath(pugi::xml_node element, const std::string& pathName) {
        for (pugi::xml_node child : element.children("path"))
            if (pathName == child.child_value("pathName")) return child;
        return {};
    }

    // scan belongs to the base class and is therefore constructed before this initializer uses its
    // folder. A test may assign another path before it exports.
    std::string out = scan.dir / "report.xml";
    // Nodes are only handles into this document, so it has to live as long as the test uses them.
    pugi::xml_document parsedDoc;
};

TEST_F(XmlReportTest, TheDocumentMirrorsTheFolderTreeOfEveryScannedTree) {
    scan.folder("/data/", 30);
    scan.folder("/data/music/", 20);
    scan.folder("/data/music/rock/", 5);
    scan.folder("/data/photos/", 10);
    scan.file("/data/music/song.mp3", 15);
    // This folder and /data/ have no recorded parent, so both are expected directly under root.
    scan.folder("//server/share/x/", 7);
    ASSERT_TRUE(exportReport());

    const pugi::xml_node root = parsedRoot();
    EXPECT_EQ(childPaths(root), (std::vector<std::string>{"/data/", "//server/share/x/"}));
    const pugi::xml_node data = childPath(root, "/data/");
    EXPECT_EQ(childPaths(data), (std::vector<std::string>{"/data/music/", "/data/photos/"}));
    EXPECT_EQ(childPaths(childPath(data, "/data/music/")), std::vector<std::string>{"/data/music/rock/"});
    EXPECT_TRUE(childPaths(childPath(data, "/data/photos/")).empty());
    // The XPath expression counts path elements at every depth: three folders below /data/, /data/
    // itself and the share make 5.
    EXPECT_EQ(parsedDoc.select_nodes("//path").size(), 5u) << "folders only: the file is not in the summary";
}

TEST_F(XmlReportTest, FoldersThatDifferOnlyInLetterCaseStayApart) {
    scan.folder("/A/", 2);
    scan.folder("/a/", 2);
    // A parent lookup that ignored case would put both subfolders under the same one of the two
    // parents.
    scan.folder("/A/x/", 1);
    scan.folder("/a/y/", 1);
    ASSERT_TRUE(exportReport());

    const pugi::xml_node root = parsedRoot();
    EXPECT_EQ(childPaths(root), (std::vector<std::string>{"/A/", "/a/"}));
    EXPECT_EQ(childPaths(childPath(root, "/A/")), std::vector<std::string>{"/A/x/"});
    EXPECT_EQ(childPaths(childPath(root, "/a/")), std::vector<std::string>{"/a/y/"});
}

TEST_F(XmlReportTest, AnyNameGivesAWellFormedDocumentAndNamesThatLookAlikeStayApart) {
    // These characters have a meaning in XML markup; after parsing, the name must come back
    // exactly as recorded, for the parent and inside the child's path.
    scan.folder("/t&<>\"'] x/", 1);
    scan.folder("/t&<>\"'] x/in/", 1);
    scan.folder("/bad\xff/", 1);
    scan.folder("/bad\xff/c/", 1);
    scan.folder("/bad\xfe/", 1);
    scan.folder("/bad\xfe/d/", 1);
    // XML 1.0 allows the tab but neither 01 nor 1F, so the tab is kept and the other two are
    // replaced.
    scan.folder("/ctl\x01\x1f\t/", 1);
    scan.folder("/\xef\xbf\xbe/", 1);  // U+FFFE: valid UTF-8, no XML character
    scan.add({"/o/", 1, "host\\ann <&>\x02", {}, {}, {}});
    ASSERT_TRUE(exportReport());

    const pugi::xml_node root = parsedRoot();
    ASSERT_TRUE(root);
    EXPECT_EQ(childPaths(childPath(root, "/t&<>\"'] x/")), std::vector<std::string>{"/t&<>\"'] x/in/"});
    // Both invalid names show as U+FFFD; each keeps its own child.
    std::vector<std::vector<std::string>> lookAlikeChildren;
    // childPath would return the first of the two look-alikes both times, so the children of every
    // match are gathered in document order.
    for (pugi::xml_node folder : root.children("path"))
        if (std::string(folder.child_value("pathName")) == "/bad\uFFFD/") lookAlikeChildren.push_back(childPaths(folder));
    // This holds only if a child finds its parent by the recorded bytes, FF or FE, and not by the
    // replaced text, which is the same for both.
    EXPECT_EQ(lookAlikeChildren, (std::vector<std::vector<std::string>>{{"/bad\uFFFD/c/"}, {"/bad\uFFFD/d/"}}));
    EXPECT_TRUE(childPath(root, "/ctl\uFFFD\uFFFD\t/"));
    EXPECT_TRUE(childPath(root, "/\uFFFD/"));
    // The owner goes through the same replacement as the paths; the parser has already turned the
    // escaped characters back.
    EXPECT_STREQ(childPath(root, "/o/").child_value("owner"), "host\\ann <&>\uFFFD");
}

TEST_F(XmlReportTest, EachFolderCarriesItsValuesInOrderUnderATitleComment) {
    scan.add({"/d/", 1536, "host\\ann", kDec17At1435, kJan1Midnight, {}});  // modified, accessed
    // This folder has no values at all, not even a size.
    scan.folder("/e/", {});
    ASSERT_TRUE(exportReport());

    const pugi::xml_node root = parsedRoot();
    // The parser's default options leave out the XML declaration, so the title comment is the
    // first node.
    const pugi::xml_node first = parsedDoc.first_child();
    EXPECT_EQ(first.type(), pugi::node_comment);
    const std::string title = first.value();
    // rfind with position 0 looks only at the start of the string, which makes it a starts-with
    // test.
    EXPECT_EQ(title.rfind("Quarrion - Summary Report (", 0), 0u) << title;
    EXPECT_EQ(title.substr(title.size() - 2), ") ");
    EXPECT_EQ(first.next_sibling(), root);

    const pugi::xml_node d = childPath(root, "/d/");
    std::vector<std::string> names;
    for (pugi::xml_node child : d.children()) names.push_back(child.name());
    // The order is part of the expectation. The folder has no subfolders, so no path element
    // follows the type.
    EXPECT_EQ(names, (std::vector<std::string>{"pathName", "sizeBytes", "size", "dateAccessed", "dateModified",
                                               "owner", "type"}));
    EXPECT_STREQ(d.child_value("sizeBytes"), "1536");
    EXPECT_STREQ(d.child_value("size"), "1.5 Kb");
    EXPECT_STREQ(d.child_value("dateAccessed"), "01/01/2006");
    EXPECT_STREQ(d.child_value("dateModified"), "12/17/2006 02:35:07 PM");
    EXPECT_STREQ(d.child_value("owner"), "host\\ann");
    EXPECT_STREQ(d.child_value("type"), "Folder");

    const pugi::xml_node e = childPath(root, "/e/");
    // child_value also gives "" for an element that does not exist, so its presence has to be
    // established first.
    ASSERT_TRUE(e.child("dateAccessed"));
    EXPECT_STREQ(e.child_value("dateAccessed"), "") << "a missing value gives an empty element";
    EXPECT_STREQ(e.child_value("owner"), "");
}

TEST_F(XmlReportTest, TheFileHoldsTheDocumentByteForByte) {
    // Subfolders in recorded order, which is not the order of their names,
    // so the folders of one parent arrive before the subtree of the first.
    scan.folder("/data/", 30);
    scan.folder("/data/zeta/", 5);
    // zeta is recorded before alpha although it comes later by name and is smaller, so sorting by
    // either would change the document.
    scan.folder("/data/alpha/", 6);
    scan.folder("/data/alpha/inner/", 1);
    scan.folder("/data/zeta/deep/", 2);
    scan.folder("/data/zeta/deep/er/", 3);
    scan.add({"/t&<>\"' x/", 1536, "host\\ann", kDec17At1435, kJan1Midnight, {}});
    scan.folder("/A/", 1);
    scan.folder("/a/", 1);
    // Its parent was not recorded, so it is expected directly under root.
    scan.folder("/orphan/child/", 4);
    ASSERT_TRUE(exportReport());
    // The raw bytes are compared because parsing would hide how empty elements are written, which
    // quotes are escaped and how the file ends.
    const std::string text = test::readFile(out);
    const std::string head = "<?xml version=\"1.0\"?><!--Quarrion - Summary Report (";
    ASSERT_EQ(text.rfind(head, 0), 0u) << text;
    // The date and time in the title change with each run, so the comparison starts only where the
    // title comment closes.
    const std::size_t root = text.find(") --><root>");
    ASSERT_NE(root, std::string::npos) << text;
    // The path element is left open so that subfolders can follow inside it; the expected text
    // adds the closing tags itself.
    auto folder = [](const std::string& path, const std::string& bytes, const std::string& size) {
        return "<path><pathName>" + path + "</pathName><sizeBytes>" + bytes + "</sizeBytes><size>" + size +
               "</size><dateAccessed/><dateModified/><owner/><type>Folder</type>";
    };
    // The first run of three closing tags ends er, deep and zeta, the second ends inner, alpha and
    // /data/. Quotes stay unescaped in element text, and the only line end is the one after the
    // root element.
    const std::string expected =
        ") --><root>" + folder("/data/", "30", "30 bytes") + folder("/data/zeta/", "5", "5 bytes") +
        folder("/data/zeta/deep/", "2", "2 bytes") + folder("/data/zeta/deep/er/", "3", "3 bytes") +
        "</path></path></path>" + folder("/data/alpha/", "6", "6 bytes") + folder("/data/alpha/inner/", "1", "1 byte") +
        "</path></path></path>"
        "<path><pathName>/t&amp;&lt;&gt;\"' x/</pathName><sizeBytes>1536</sizeBytes><size>1.5 Kb</size>"
        "<dateAccessed>01/01/2006</dateAccessed><dateModified>12/17/2006 02:35:07 PM</dateModified>"
        "<owner>host\\ann</owner><type>Folder</type></path>" +
        folder("/A/", "1", "1 byte") + "</path>" + folder("/a/", "1", "1 byte") + "</path>" +
        folder("/orphan/child/", "4", "4 bytes") + "</path></root>\r\n";
    EXPECT_EQ(text.substr(root), expected);
}

TEST_F(XmlReportTest, WithoutOwnersNoOwnerElementIsWritten) {
    scan.add({"/d/", 1, "host\\ann", {}, {}, {}});
    scan.folder("/d/e/", 1);
    ASSERT_TRUE(exportReport(false));
    // Called for its effect of loading parsedDoc, which the two queries below search.
    parsedRoot();
    EXPECT_EQ(parsedDoc.select_nodes("//owner").size(), 0u);
    // Two type elements show that both folders are in the document, so the zero above does not
    // come from an empty one.
    EXPECT_EQ(parsedDoc.select_nodes("//type").size(), 2u);
}

TEST_F(XmlReportTest, ARecordWhoseParentComesLaterOrIsItselfHangsUnderRoot) {
    // parentFolder values as no scan writes them, set by hand: the document
    // still ends, and a record goes only under a parent that comes first in
    // the order of parentFolder, then idx.
    scan.folder("/p/c/", 1);
    scan.folder("/p/", 2);     // its parentFolder "/zzz/" puts it after its child
    scan.folder("/self/", 3);  // names itself as its parent
    scan.folder("/self/x/", 4);
    scan.folder("/a/", 5);     // a and b name each other: b comes first
    scan.folder("/b/", 6);
    // The rows hold fullPath without its leading slash but parentFolder with it, hence "p/" beside
    // "/zzz/".
    for (const auto& [path, parentFolder] : std::vector<std::pair<std::string, std::string>>{
             {"p/", "/zzz/"}, {"self/", "/self/"}, {"a/", "/b/"}, {"b/", "/a/"}})
        scan.database.db().execute("UPDATE details SET parentFolder = ? WHERE fullPath = ?", {parentFolder, path});
    ASSERT_TRUE(exportReport());

    const pugi::xml_node root = parsedRoot();
    // Sorted by parentFolder the records are b (/a/), a (/b/), p/c (/p/), self and self/x
    // (/self/), then p (/zzz/). When b and p/c are placed, their parents have not appeared yet, so
    // they go under root; a then finds b.
    EXPECT_EQ(childPaths(root), (std::vector<std::string>{"/b/", "/p/c/", "/self/", "/p/"}));
    EXPECT_TRUE(childPaths(childPath(root, "/p/")).empty());
    EXPECT_EQ(childPaths(childPath(root, "/self/")), std::vector<std::string>{"/self/x/"});
    EXPECT_EQ(childPaths(childPath(root, "/b/")), std::vector<std::string>{"/a/"});
    // Six records give six elements: none is lost in the cycle between a and b, and none is
    // written twice.
    EXPECT_EQ(parsedDoc.select_nodes("//path").size(), 6u);
}

TEST_F(XmlReportTest, AnEmptyResultWritesNothingAndSaysSo) {
    // The summary holds folders only, so a single file leaves it with no rows.
    scan.file("/only/a-file", 3);
    EXPECT_FALSE(exportReport());
    EXPECT_EQ(messages.messages, std::vector<std::string>{"No data to export."});
    EXPECT_FALSE(std::filesystem::exists(out));
}

TEST_F(XmlReportTest, AFailedSaveIsLoggedAndLeavesNoFile) {
    scan.folder("/d/", 1);
    // The folders on this path do not exist, so the file cannot be created there. The data itself
    // is fine, which separates this failure from an empty result.
    out = scan.dir / "no/such/folder/report.xml";
    EXPECT_FALSE(exportReport());
    ASSERT_EQ(messages.messages.size(), 1u);
    EXPECT_NE(messages.messages[0].find("[modGlobal.exportXMLSizeReport]"), std::string::npos);
    // The tabs around the name make this match a whole field of the log line, not part of the
    // message.
    EXPECT_NE(errorLog().find("\texportXMLSizeReport\t"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(out));
}

TEST(DefaultDateTextTest, ShowsDateAndTimeOrJustTheDateAtMidnight) {
    EXPECT_EQ(formatDate(kDec17At1435, DatePattern::StoredDateTime), "12/17/2006 02:35:07 PM");
    EXPECT_EQ(formatDate(kJan1Midnight, DatePattern::StoredDateTime), "01/01/2006");
    // One second past midnight already brings the time back, so only an exact midnight is shown as
    // a bare date.
    EXPECT_EQ(formatDate(kJan1Midnight + 1, DatePattern::StoredDateTime), "01/01/2006 12:00:01 AM");
    EXPECT_EQ(formatDate(std::nullopt, DatePattern::StoredDateTime), "");
}

}  // namespace
}  // namespace quarrion
