#include "app/message_box_messages.h"

#include <QApplication>
#include <QMessageBox>

namespace quarrion {

void MessageBoxMessages::showMessage(const std::string& text) {
    QMessageBox::information(parent_, QApplication::applicationDisplayName(),
                             QString::fromStdString(text), QMessageBox::Ok);
}

}  // namespace quarrion
