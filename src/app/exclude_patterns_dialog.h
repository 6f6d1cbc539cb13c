#pragma once
// The modal "Exclude Patterns" dialog of the View menu: the shell patterns a
// scan leaves out, one per line. A pattern without "/" matches an entry's
// name, one with "/" its whole path. Enter starts a new line, Tab moves the
// focus on, and Ctrl+Enter accepts.

#include <QDialog>

#include <string>
#include <vector>

class QDialogButtonBox;
class QPlainTextEdit;

namespace quarrion {

class ExcludePatternsDialog : public QDialog {
    Q_OBJECT
public:
    // Shows patterns, one per line, in its one text box (a QPlainTextEdit)
    // above its OK and Cancel buttons (a QDialogButtonBox).
    explicit ExcludePatternsDialog(const std::vector<std::string>& patterns, QWidget* parent = nullptr);

    // The lines as edited (bytes of their UTF-8 text), without empty lines
    // and without the blanks around each (a pattern never needs them).
    std::vector<std::string> patterns() const;


protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPlainTextEdit* editor_ = nullptr;
    QDialogButtonBox* buttons_ = nullptr;
};

}  // namespace quarrion
