#include "app/message_box_messages.h"

#include <QApplication>
#include <QMessageBox>

namespace quarrion {

void MessageBoxMessages::showMessage(const std::string& text) {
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
