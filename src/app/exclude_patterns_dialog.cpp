/*
 * Lets the user edit the exclude patterns as plain text, one per line, and hands them back as a
 * list. The constructor joins the given patterns into the text box and patterns() splits that text
 * again, so the editor's text is the one place the edits live. patterns() gives the edited lines
 * after Cancel as well, so the caller has to look at the dialog's result before using them.
 */
#include "app/exclude_patterns_dialog.h"

#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace quarrion {

ExcludePatternsDialog::ExcludePatternsDialog(const std::vector<std::string>& patterns, QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(QStringLiteral("Exclude Patterns"));
    auto* hint = new QLabel(QStringLiteral("Entries the next scans leave out, one shell pattern per line.\n"
                                           "Without \"/\" a pattern matches a name (*.tmp, node_modules),\n"
                                           "with \"/\" a whole path (/home/*/.cache).\n"
                                           "Ctrl+Enter accepts."),
                            this);
    editor_ = new QPlainTextEdit(this);
    editor_->setAccessibleName(QStringLiteral("Exclude patterns"));
    editor_->setLineWrapMode(QPlainTextEdit::NoWrap);
    // Tab moves on to the buttons: a pattern never holds a tab.
    editor_->setTabChangesFocus(true);
    // The filter sees a key before the editor does, which would otherwise handle Ctrl+Enter
    // itself.
    editor_->installEventFilter(this);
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

bool ExcludePatternsDialog::eventFilter(QObject* watched, QEvent* event) {
    if (watched == editor_ && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Return is the main key and Enter the keypad's. The keypad key carries a modifier of its
        // own, so Ctrl is tested as one flag and not by comparing all modifiers.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            key->modifiers().testFlag(Qt::ControlModifier)) {
            accept();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

std::vector<std::string> ExcludePatternsDialog::patterns() const {
    std::vector<std::string> patterns;
    for (const QString& line : editor_->toPlainText().split(QLatin1Char('\n'))) {
        // The lines "  *.tmp", "" and "*.tmp" give "*.tmp" twice: blanks and empty lines go, while
        // order and duplicates stay.
        const QString pattern = line.trimmed();
        if (!pattern.isEmpty()) patterns.push_back(pattern.toStdString());
    }
    return patterns;
}

}  // namespace quarrion
