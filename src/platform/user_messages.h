#pragma once
// The one way the window-free logic shows a message to the user. The window
// installs a sink that opens a message box with the application's title; the
// command line's sink writes to standard error; tests install one that records.

#include <string>

namespace quarrion {

class UserMessages {
public:
    virtual ~UserMessages() = default;
    // Shows text with an OK button and waits until it is dismissed.
    virtual void showMessage(const std::string& text) = 0;
    // The same for a failure; a window shows it with the error icon.
    virtual void showError(const std::string& text) { showMessage(text); }
    // Asks a question with Yes and No buttons; true for Yes. A sink that
    // cannot ask (the command line) answers defaultAnswer.
    virtual bool askYesNo(const std::string& text, bool defaultAnswer) {
        (void)text;
        return defaultAnswer;
    }
};

// Installs the sink used from now on (nullptr restores the standard-error one).
// The caller keeps ownership and keeps it alive while installed.
void setUserMessages(UserMessages* sink);

// Shows text through the installed sink. Never throws.
void showMessage(const std::string& text) noexcept;
// Shows the text of a failure through the installed sink. Never throws.
void showError(const std::string& text) noexcept;

// Asks through the installed sink; defaultAnswer when it cannot ask or fails.
bool askYesNo(const std::string& text, bool defaultAnswer) noexcept;

}  // namespace quarrion
