#include "app/export_dialog.h"

#include <QApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace quarrion {

frmExport::frmExport(clsExport& options, QWidget* parent) : QDialog(parent), options_(options) {
    setWindowTitle(QStringLiteral("Export"));
    auto* frame = new QGroupBox(QStringLiteral("Output Options"), this);
    frame->setObjectName(QStringLiteral("Frame1"));
    summary_ = new QRadioButton(QStringLiteral("Summary (by folder)"), frame);
    summary_->setObjectName(QStringLiteral("optDetail1"));
    detailed_ = new QRadioButton(QStringLiteral("Detailed (shows all files)"), frame);
    detailed_->setObjectName(QStringLiteral("optDetail0"));
    summary_->setChecked(true);
    auto* frameLayout = new QVBoxLayout(frame);
    frameLayout->addWidget(summary_);
    frameLayout->addWidget(detailed_);

    cmdOK_ = new QPushButton(QStringLiteral("OK"), this);
    cmdOK_->setObjectName(QStringLiteral("cmdOK"));
    cmdOK_->setDefault(true);
    cmdCancel_ = new QPushButton(QStringLiteral("Cancel"), this);
    cmdCancel_->setObjectName(QStringLiteral("cmdCancel"));
    connect(cmdOK_, &QPushButton::clicked, this, &frmExport::acceptOptions);
    connect(cmdCancel_, &QPushButton::clicked, this, &frmExport::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cmdOK_);
    buttons->addWidget(cmdCancel_);
    buttons->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(frame);
    layout->addLayout(buttons);
    setFixedSize(sizeHint());
    summary_->setFocus();
}

void frmExport::acceptOptions() {
    options_.detail = detailed_->isChecked() ? clsExport::kDetailed : clsExport::kSummary;
    options_.cancelExport = false;
    finish(true);
}

// Esc and the close box count as Cancel: a dialog closed without OK never
// goes on with the options of an earlier export.
void frmExport::reject() {
    options_.cancelExport = true;
    finish(false);
}

void frmExport::finish(bool accepted) {
    hide();
    QApplication::processEvents();
    if (accepted) QDialog::accept();
    else QDialog::reject();
}

}  // namespace quarrion
