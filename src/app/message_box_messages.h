#pragma once
// The window's way of showing a message: a modal information box with an OK
// button (a failure: the error box; a question: Yes and No), titled
// "Quarrion". A message given on another thread is shown on the
// application's thread without waiting for it; questions are asked on the
// application's thread only.

#include "platform/user_messages.h"

class QWidget;

namespace quarrion {

class MessageBoxMessages final : public UserMessages {
public:
    // parent (may be null) centres the box over the main window; not owned.
    explicit MessageBoxMessages(QWidget* parent = nullptr) : parent_(parent) {}
    void showMessage(const std::string& text) override;
    void showError(const std::string& text) override;
    bool askYesNo(const std::string& text, bool defaultAnswer) override;

private:
    // The information box, or the error box for a failure.
    void showBox(const std::string& text, bool failure);

    QWidget* parent_;
};

}  // namespace quarrion
