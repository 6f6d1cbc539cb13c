#pragma once
// The XML size report: the folders of the scan database as a document whose
// `path` elements nest like the folder tree. A title comment comes first,
// then the element `root`; each record becomes a `path` element holding
// pathName, sizeBytes, size, allocatedSize (its disk usage in bytes, only
// when disk usage is shown), dateAccessed, dateModified, owner (only when
// owners are shown) and type, followed by the `path` elements of its
// subfolders. The document is written as the records come, in the order and
// nesting the XML report statement gives them, so the writer holds no more
// than one record and the number of folders open around it.

#include "export/report_frame.h"
#include "export/report_file.h"
#include "export/xml_text.h"

#include <pugixml.hpp>

#include <cstdint>
#include <memory>
#include <string>

namespace quarrion {

class XmlReportWriter final : public ReportWriter {
public:
    // The report that end() puts at path (replacing any file there only
    // then); includeOwner adds the owner element to every path element, the
    // disk-usage measure the allocatedSize element.
    XmlReportWriter(std::string path, bool includeOwner, SizeMeasure measure);

    // Starts the file beside the target with the declaration, the title as
    // a comment, and the opening of root.
    void begin(const std::string& title, std::int64_t recordCount) override;
    // Appends the record's path element inside the element that is open
    // `record.depth` levels below root, closing the deeper ones first; a
    // depth beyond the open elements goes inside the deepest one. Records
    // must come in document order (the XML report statement's).
    void write(const ReportRecord& record) override;
    // Closes the open elements and root, and renames the file into place.
    // Throws AppError when it cannot be written; the target is then untouched.
    void end() override;

private:
    void closeElementsDownTo(std::int64_t depth);

    std::string path_;
    bool includeOwner_;
    SizeMeasure measure_;
    std::unique_ptr<ReportFile> file_;
    std::int64_t openElements_ = 0;  // path elements open inside root
    pugi::xml_document element_;     // the element being serialised, reused
    std::string text_;               // its text, reused
};

}  // namespace quarrion
