#include "app/message_box_messages.h"

#include <QApplication>
#include <QMessageBox>
#include <QThread>

namespace quarrion {

void MessageBoxMessages::showMessage(const std::string& text) {
    // A scan reports from its own thread: the box is shown on the window's,
    // and the scan does not wait for it.
    if (QThread::currentThread() != qApp->thread()) {
        QMetaObject::invokeMethod(qApp, [this, text] { showMessage(text); }, Qt::QueuedConnection);
        return;
    }
    QMessageBox::information(parent_, QApplication::applicationDisplayName(),
                             QString::fromStdString(text), QMessageBox::Ok);
}

bool MessageBoxMessages::askYesNo(const std::string& text, bool defaultAnswer) {
    const auto answer = QMessageBox::question(parent_, QApplication::applicationDisplayName(),
                                              QString::fromStdString(text), QMessageBox::Yes | QMessageBox::No,
                                              defaultAnswer ? QMessageBox::Yes : QMessageBox::No);
    return answer == QMessageBox::Yes;
}

}  // namespace quarrion
