#pragma once
// The XML size report: the folders of the scan database as a document whose
// `path` elements nest like the folder tree. A title comment comes first,
// then the element `root`; each record becomes a `path` element holding
// pathName, sizeBytes, size, dateAccessed, dateModified, owner (only when
// owners are shown) and type, followed by the `path` elements of its
// subfolders. The document is built in memory and saved in one step.

#include "export/report_frame.h"
#include "export/xml_text.h"

#include <pugixml.hpp>

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

namespace quarrion {

class XmlReportWriter final : public ReportWriter {
public:
    // The report that end() saves to path (replacing any file there only
    // then); includeOwner adds the owner element to every path element.
    XmlReportWriter(std::string path, bool includeOwner);

    // Starts a new document with the title as its first comment.
    void begin(const std::string& title, std::int64_t recordCount) override;
    // Appends the record's path element under the element of its parent
    // folder: the first element whose stored path equals the record's
    // parentFolder byte for byte (so folders that differ only in letter case
    // stay apart), or root when no earlier record is that folder.
    void write(const ReportRecord& record) override;
    // Saves the document beside the target and renames it into place.
    // Throws AppError when it cannot be written; the target is then untouched.
    void end() override;

    // The document built so far (owned by the writer).
    const pugi::xml_document& document() const { return document_; }

private:
    pugi::xml_node parentElement(const std::string& parentFolder);

    std::string path_;
    bool includeOwner_;
    pugi::xml_document document_;
    pugi::xml_node root_;
    // Elements by the record's complete path as stored (bytes, exact).
    std::unordered_map<std::string, pugi::xml_node> elementsByPath_;
};

// Writes the report of sql's records (the XML report statement) to path as
// a summary report, through the shared report frame: "No data to export."
// for an empty result; failures are logged as exportXMLSizeReport. progress
// may be null. True when the file was written.
bool exportXMLSizeReport(Database& db, const std::string& sql, const std::string& path, ReportProgress* progress,
                         bool includeOwner);

}  // namespace quarrion
