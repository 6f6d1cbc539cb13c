/*
 * Streams the report as nested path elements without holding the whole tree in memory. Rows have
 * to come in tree order, parents before their children: write closes the open elements down to the
 * row's depth, serialises the row alone through pugixml and appends it without its end tag, and
 * openElements_ remembers how many end tags are owed. begin opens the file and the root, end
 * writes the remaining tags and commits, and both write and end throw unless begin has run.
 */
#include "export/xml_report.h"

#include "display/display_formats.h"
#include "platform/dates.h"
#include "platform/errors.h"

#include <algorithm>
#include <string_view>

namespace quarrion {
namespace {

constexpr std::string_view kPathEnd = "</path>";

// Collects serialised text.
class StringWriter final : public pugi::xml_writer {
public:
    explicit StringWriter(std::string& text) : text_(text) { text_.clear(); }
    void write(const void* data, std::size_t size) override { text_.append(static_cast<const char*>(data), size); }

private:
    std::string& text_;
};

void appendTextElement(pugi::xml_node parent, const char* name, const std::string& text) {
    pugi::xml_node element = parent.append_child(name);
    // An empty text gets no text node, so pugixml writes the element in its self-closing form.
    if (!text.empty()) element.text().set(text.c_str());
}

// pugixml writes the document: its escaping and empty-element forms, no
// indentation and no white-space nodes of the program's own.
constexpr unsigned kFormat = pugi::format_raw;

}  // namespace

XmlReportWriter::XmlReportWriter(std::string path, bool includeOwner, SizeMeasure measure)
    : path_(std::move(path)), includeOwner_(includeOwner), measure_(measure) {}

void XmlReportWriter::begin(const std::string& title, std::int64_t /*recordCount*/) {
    file_ = std::make_unique<ReportFile>(path_);
    openElements_ = 0;
    pugi::xml_document head;
    head.append_child(pugi::node_comment).set_value(xmlSafeText(title).c_str());
    StringWriter text(text_);
    head.save(text, "", kFormat, pugi::encoding_utf8);  // the declaration and the comment
    file_->write(text_);
    file_->write("<root>");
}

void XmlReportWriter::closeElementsDownTo(std::int64_t depth) {
    for (; openElements_ > depth; --openElements_) file_->write(kPathEnd);
}

void XmlReportWriter::write(const ReportRecord& record) {
    if (!file_) throw AppError(kErrGeneric, "The report " + path_ + " was not started");
    // With three elements open, a row of depth 1 closes two and nests in the one left. The upper
    // bound covers a row deeper than the open elements: nothing is closed and it becomes a child
    // of the last one.
    closeElementsDownTo(std::clamp<std::int64_t>(record.depth, 0, openElements_));
    element_.reset();
    pugi::xml_node element = element_.append_child("path");
    appendTextElement(element, "pathName", xmlSafeText(record.pathText()));
    appendTextElement(element, "sizeBytes", std::to_string(record.size));
    appendTextElement(element, "size", formatSize(static_cast<double>(record.size)));
    // Empty for a row that lacks it.
    if (measure_ == SizeMeasure::DiskUsage)
        appendTextElement(element, "allocatedSize",
                          record.allocatedSize ? std::to_string(*record.allocatedSize) : std::string());
    appendTextElement(element, "dateAccessed", formatDate(record.dateAccessed, DatePattern::StoredDateTime));
    appendTextElement(element, "dateModified", formatDate(record.dateModified, DatePattern::StoredDateTime));
    if (includeOwner_) appendTextElement(element, "owner", xmlSafeText(record.owner));
    appendTextElement(element, "type", record.typeText());
    StringWriter text(text_);
    // The element has children, so its text ends in kPathEnd and not in a self-closing tag;
    // cutting that many characters leaves it open.
    element_.save(text, "", kFormat | pugi::format_no_declaration, pugi::encoding_utf8);
    // The element stays open for its subfolders: its end tag comes later.
    file_->write(std::string_view(text_).substr(0, text_.size() - kPathEnd.size()));
    ++openElements_;
}

void XmlReportWriter::end() {
    if (!file_) throw AppError(kErrGeneric, "The report " + path_ + " was not started");
    closeElementsDownTo(0);
    file_->writeLine("</root>");
    file_->commit();
    // A null file_ makes later write calls throw until begin runs again.
    file_.reset();
}

}  // namespace quarrion
