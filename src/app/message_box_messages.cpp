#include "app/message_box_messages.h"

#include <QApplication>
#include <QMessageBox>
#include <QThread>

namespace quarrion {
namespace {

const QString kTitle = QStringLiteral("Quarrion");

}  // namespace

void MessageBoxMessages::showMessage(const std::string& text) { showBox(text, false); }

void MessageBoxMessages::showError(const std::string& text) { showBox(text, true); }

void MessageBoxMessages::showBox(const std::string& text, bool failure) {
    // A scan reports from its own thread: the box is shown on the window's,
    // and the scan does not wait for it.
    if (QThread::currentThread() != qApp->thread()) {
        QMetaObject::invokeMethod(qApp, [this, text, failure] { showBox(text, failure); }, Qt::QueuedConnection);
        return;
    }
    if (failure) QMessageBox::critical(parent_, kTitle, QString::fromStdString(text), QMessageBox::Ok);
    else QMessageBox::information(parent_, kTitle, QString::fromStdString(text), QMessageBox::Ok);
}

bool MessageBoxMessages::askYesNo(const std::string& text, bool defaultAnswer) {
    const auto answer = QMessageBox::question(parent_, kTitle, QString::fromStdString(text),
                                              QMessageBox::Yes | QMessageBox::No,
                                              defaultAnswer ? QMessageBox::Yes : QMessageBox::No);
    return answer == QMessageBox::Yes;
}

}  // namespace quarrion
