#include "export/xml_report.h"

#include "export/default_date_text.h"
#include "export/report_file.h"
#include "views/display_formats.h"

namespace quarrion {
namespace {

// Collects the saved document as one text for the report file.
class StringWriter final : public pugi::xml_writer {
public:
    void write(const void* data, std::size_t size) override { text.append(static_cast<const char*>(data), size); }
    std::string text;
};

void appendTextElement(pugi::xml_node parent, const char* name, const std::string& text) {
    pugi::xml_node element = parent.append_child(name);
    if (!text.empty()) element.text().set(text.c_str());
}

}  // namespace

XmlReportWriter::XmlReportWriter(std::string path, bool includeOwner)
    : path_(std::move(path)), includeOwner_(includeOwner) {}

void XmlReportWriter::begin(const std::string& title, std::int64_t /*recordCount*/) {
    document_.reset();
    elementsByPath_.clear();
    document_.append_child(pugi::node_comment).set_value(xmlSafeText(title).c_str());
    root_ = document_.append_child("root");
}

pugi::xml_node XmlReportWriter::parentElement(const std::string& parentFolder) {
    const auto found = elementsByPath_.find(parentFolder);
    return found == elementsByPath_.end() ? root_ : found->second;
}

void XmlReportWriter::write(const ReportRecord& record) {
    const std::string path = record.pathText();
    pugi::xml_node element = parentElement(record.parentFolder).append_child("path");
    appendTextElement(element, "pathName", xmlSafeText(path));
    appendTextElement(element, "sizeBytes", std::to_string(record.size));
    appendTextElement(element, "size", formatSize(static_cast<double>(record.size)));
    appendTextElement(element, "dateAccessed", defaultDateText(record.dateAccessed));
    appendTextElement(element, "dateModified", defaultDateText(record.dateModified));
    if (includeOwner_) appendTextElement(element, "owner", xmlSafeText(record.owner));
    appendTextElement(element, "type", record.typeText());
    // Paths are unique in the scan database; should one come twice, the
    // first element keeps it, as a search in document order would find.
    elementsByPath_.emplace(path, element);
}

void XmlReportWriter::end() {
    StringWriter saved;
    // No indentation: the document gets no white-space nodes of its own.
    document_.save(saved, "", pugi::format_raw, pugi::encoding_utf8);
    ReportFile file(path_);
    file.writeLine(saved.text);
    file.commit();
}

bool exportXMLSizeReport(Database& db, const std::string& sql, const std::string& path, ReportProgress* progress,
                         bool includeOwner) {
    XmlReportWriter writer(path, includeOwner);
    // The XML report is always the summary.
    return runReport(db, sql, 2, writer, progress, "exportXMLSizeReport") == ReportOutcome::Written;
}

}  // namespace quarrion
