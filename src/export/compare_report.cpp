/*
 * Turns the size changes between two scans into a CSV, HTML or JSON report, one entry per folder
 * change handed in. makeComparisonWriter picks the writer, and the caller drives it in a fixed
 * order: begin() opens the ReportFile, write() runs once per change, end() commits the file and
 * lets it go. write() and end() use file_ without a check, so neither may run before begin() or
 * after end(). The CSV and HTML writers take their quoting and page frame from the size reports,
 * so a change there shows here too.
 */
#include "export/compare_report.h"

#include "display/display_formats.h"
#include "export/csv_report.h"
#include "export/html_report.h"
#include "platform/dates.h"
#include "platform/json_text.h"

namespace quarrion {
namespace {

// A missing size gives an empty field but a size of 0 gives "0", which keeps a folder absent from
// one scan distinct from an empty folder.
std::string sizeField(const std::optional<std::int64_t>& size) {
    return size ? std::to_string(*size) : std::string();
}

class CsvComparisonWriter final : public ComparisonWriter {
public:
    explicit CsvComparisonWriter(std::string path) : path_(std::move(path)) {}

    void begin(const ComparisonHeading&) override {
        file_ = std::make_unique<ReportFile>(path_);
        writeFields({"Path", "Before", "After", "Change"});
    }
    void write(const FolderChange& change) override {
        writeFields({lossyUtf8(change.path), sizeField(change.before), sizeField(change.after),
                     std::to_string(change.change())});
    }
    void end() override {
        file_->commit();
        file_.reset();
    }

private:
    void writeFields(std::initializer_list<std::string> fields) {
        std::string line;
        for (const std::string& field : fields) {
            // An empty line means no field has been added yet. That holds even after an empty
            // value, since csvField with a quote as qualifier returns at least the two quotes, so
            // the comma is not lost.
            if (!line.empty()) line += ',';
            line += csvField(field, "\"");
        }
        file_->writeLine(line);
    }
    std::string path_;
    std::unique_ptr<ReportFile> file_;
};

class HtmlComparisonWriter final : public ComparisonWriter {
public:
    explicit HtmlComparisonWriter(std::string path) : path_(std::move(path)) {}

    void begin(const ComparisonHeading& heading) override {
        file_ = std::make_unique<ReportFile>(path_);
        ReportFile& f = *file_;
        // The folder and scan names are escaped here because writeHtmlReportStart puts the title
        // into the page as it stands.
        const std::string title = "Quarrion - Comparison Report (" +
                                  formatDate(heading.nowUnixSeconds, DatePattern::ReportDateTime) + ") " +
                                  htmlEscape(lossyUtf8(heading.folder)) + ": " +
                                  htmlEscape(lossyUtf8(heading.oldScan)) + " to " +
                                  htmlEscape(lossyUtf8(heading.newScan));
        // These five labels set the table's column count, so write() must give five cells per row
        // in the same order.
        writeHtmlReportStart(f, title,
                             {"Path", "Before&nbsp;(Bytes)", "After&nbsp;(Bytes)", "Change&nbsp;(Bytes)",
                              "Change&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;"});
    }
    void write(const FolderChange& change) override {
        ReportFile& f = *file_;
        f.writeLine("  <TR>");
        f.writeLine(htmlPathCell(change.path));
        f.writeLine("    <td> " + (change.before ? std::to_string(*change.before) : std::string("new")) + " </td>");
        f.writeLine("    <td> " + (change.after ? std::to_string(*change.after) : std::string("removed")) + " </td>");
        f.writeLine("    <td> " + std::to_string(change.change()) + " </td>");
        f.writeLine("    <td>" + formatSizeChange(change.change()) + "</td>");
        f.writeLine("  </TR>");
    }
    void end() override {
        // writeHtmlReportEnd also commits the file, so no separate commit belongs here.
        writeHtmlReportEnd(*file_);
        file_.reset();
    }

private:
    std::string path_;
    std::unique_ptr<ReportFile> file_;
};

class JsonComparisonWriter final : public ComparisonWriter {
public:
    explicit JsonComparisonWriter(std::string path) : path_(std::move(path)) {}

    void begin(const ComparisonHeading&) override { file_ = std::make_unique<ReportFile>(path_); }
    void write(const FolderChange& change) override {
        std::string line = "{\"path\":";
        appendJsonString(line, lossyUtf8(change.path));
        line += ",\"before\":" + jsonSize(change.before) + ",\"after\":" + jsonSize(change.after) +
                ",\"change\":" + std::to_string(change.change()) + "}\n";
        // Uses write() with its own LF, as writeLine() is for the formats whose lines end in CR
        // LF.
        file_->write(line);
    }
    void end() override {
        file_->commit();
        file_.reset();
    }

private:
    // The null goes out unquoted, so a reader gets a JSON null for a missing side and a number
    // otherwise.
    static std::string jsonSize(const std::optional<std::int64_t>& size) {
        return size ? std::to_string(*size) : std::string("null");
    }
    std::string path_;
    std::unique_ptr<ReportFile> file_;
};

}  // namespace

std::unique_ptr<ComparisonWriter> makeComparisonWriter(ComparisonFormat format, std::string path) {
    if (format == ComparisonFormat::Csv) return std::make_unique<CsvComparisonWriter>(std::move(path));
    if (format == ComparisonFormat::Json) return std::make_unique<JsonComparisonWriter>(std::move(path));
    // Html is also the fallback for a value that is neither Csv nor Json.
    return std::make_unique<HtmlComparisonWriter>(std::move(path));
}

}  // namespace quarrion
