#pragma once
// ExportDialog: the modal "Export" options dialog of the HTML, text and Excel
// reports: a summary (folders only, preselected) or a detailed report.

#include "app/export_options.h"

#include <QDialog>

class QPushButton;
class QRadioButton;

namespace quarrion {

class ExportDialog : public QDialog {
    Q_OBJECT
public:
    // Writes the choice into options, which must outlive the dialog: OK sets
    // detail and clears closedWithoutOk; Cancel, Esc and the title bar's close
    // box set closedWithoutOk and leave detail alone. Its parts by object
    // name: the choices "optDetail0" (Detailed) and "optDetail1" (Summary),
    // the buttons "cmdOK" and "cmdCancel".
    explicit ExportDialog(ExportOptions& options, QWidget* parent = nullptr);


    void reject() override;

private:
    void acceptOptions();
    void finish(bool accepted);

    ExportOptions& options_;
    QRadioButton* summary_ = nullptr;
    QRadioButton* detailed_ = nullptr;
    QPushButton* okButton_ = nullptr;
    QPushButton* cancelButton_ = nullptr;
};

}  // namespace quarrion
