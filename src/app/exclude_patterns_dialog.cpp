/*
 * Lets the user edit a list of patterns as plain text, one to a line. The constructor joins the
 * given patterns into the editor, and patterns() splits the text again whenever it is called. The
 * dialog stores nothing itself: OK and Cancel just set the dialog's result, so the caller must
 * check that before using the list.
 */
#include "app/exclude_patterns_dialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace quarrion {

ExcludePatternsDialog::ExcludePatternsDialog(const std::vector<std::string>& patterns, QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(QStringLiteral("Exclude Patterns"));
    auto* hint = new QLabel(QStringLiteral("Entries the next scans leave out, one shell pattern per line.\n"
                                           "Without \"/\" a pattern matches a name (*.tmp, node_modules),\n"
                                           "with \"/\" a whole path (/home/*/.cache)."),
                            this);
    editor_ = new QPlainTextEdit(this);
    editor_->setAccessibleName(QStringLiteral("Exclude patterns"));
    editor_->setLineWrapMode(QPlainTextEdit::NoWrap);
    QStringList lines;
    for (const std::string& pattern : patterns) lines << QString::fromStdString(pattern);
    editor_->setPlainText(lines.join(QLatin1Char('\n')));
    hint->setBuddy(editor_);
    buttons_ = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons_, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons_, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(hint);
    layout->addWidget(editor_, 1);
    layout->addWidget(buttons_);
    resize(460, 300);
    editor_->setFocus();
}

std::vector<std::string> ExcludePatternsDialog::patterns() const {
    std::vector<std::string> patterns;
    for (const QString& line : editor_->toPlainText().split(QLatin1Char('\n'))) {
        // Blanks around a line are dropped and empty lines skipped: "  *.tmp " gives "*.tmp", and
        // a cleared editor gives an empty list. Order and duplicates are kept.
        const QString pattern = line.trimmed();
        if (!pattern.isEmpty()) patterns.push_back(pattern.toStdString());
    }
    return patterns;
}

}  // namespace quarrion
