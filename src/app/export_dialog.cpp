/*
 * Asks whether a report is to be a summary or detailed and writes the answer straight into the
 * caller's options, which must therefore outlive the dialog. OK goes through acceptOptions(),
 * Cancel through reject(), and both end in finish(), which closes the dialog. The caller learns
 * the outcome from closedWithoutOk; after a Cancel the detail stays as it was.
 */
#include "app/export_dialog.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace quarrion {

ExportDialog::ExportDialog(ExportOptions& options, QWidget* parent) : QDialog(parent), options_(options) {
    setWindowTitle(QStringLiteral("Export"));
    auto* frame = new QGroupBox(QStringLiteral("Output Options"), this);
    frame->setObjectName(QStringLiteral("Frame1"));
    summary_ = new QRadioButton(QStringLiteral("Summary (by folder)"), frame);
    summary_->setObjectName(QStringLiteral("optDetail1"));
    detailed_ = new QRadioButton(QStringLiteral("Detailed (shows all files)"), frame);
    detailed_->setObjectName(QStringLiteral("optDetail0"));
    // Starts on Summary whatever the options hold. Radio buttons with the same parent exclude each
    // other, so choosing one clears the other.
    summary_->setChecked(true);
    auto* frameLayout = new QVBoxLayout(frame);
    frameLayout->addWidget(summary_);
    frameLayout->addWidget(detailed_);

    okButton_ = new QPushButton(QStringLiteral("OK"), this);
    okButton_->setObjectName(QStringLiteral("cmdOK"));
    okButton_->setDefault(true);
    cancelButton_ = new QPushButton(QStringLiteral("Cancel"), this);
    cancelButton_->setObjectName(QStringLiteral("cmdCancel"));
    connect(okButton_, &QPushButton::clicked, this, &ExportDialog::acceptOptions);
    connect(cancelButton_, &QPushButton::clicked, this, &ExportDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(okButton_);
    buttons->addWidget(cancelButton_);
    buttons->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(frame);
    layout->addLayout(buttons);
    // Comes after the layouts are filled, because the size hint is worked out from their contents.
    setFixedSize(sizeHint());
    summary_->setFocus();
}

void ExportDialog::acceptOptions() {
    options_.detail = detailed_->isChecked() ? ReportDetail::Detailed : ReportDetail::Summary;
    // An earlier Cancel may have left the flag set in the same options object, so OK has to clear
    // it.
    options_.closedWithoutOk = false;
    finish(true);
}

// Esc and the close box count as Cancel: a dialog closed without OK never
// goes on with the options of an earlier export.
void ExportDialog::reject() {
    options_.closedWithoutOk = true;
    finish(false);
}

void ExportDialog::finish(bool accepted) {
    // The class name is needed: a plain reject() would call this class's override, which calls
    // finish() again without end.
    if (accepted) QDialog::accept();
    else QDialog::reject();
}

}  // namespace quarrion
