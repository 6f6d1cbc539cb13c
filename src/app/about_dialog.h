#pragma once
// AboutDialog: the fixed "About Quarrion" dialog with the version line and an
// OK button.

#include <QDialog>

class QLabel;

namespace quarrion {

// "Quarrion Version " + the running program's major.minor.revision.
QString aboutVersionLine();

class AboutDialog : public QDialog {
    Q_OBJECT
public:
    // The version line is the label "lbl0", the button "cmdOK".
    explicit AboutDialog(QWidget* parent = nullptr);


private:
    // Hides the dialog, lets pending events run once, then closes it.
    void dismiss();

    QLabel* versionLabel_ = nullptr;
};

}  // namespace quarrion
