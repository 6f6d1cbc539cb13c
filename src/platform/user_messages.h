#pragma once
// The one way the window-free logic shows a message to the user: a sink. The
// window's opens a message box with the application's title; the command
// line's writes to standard error; tests use one that records. Its owner
// hands it to what shows messages (the scan recorder, the reports, the
// window's commands and lists). The error log, one for the process, shows
// through the installed sink, which the window or the command line sets for
// its run.

#include <string>

namespace quarrion {

class UserMessages {
public:
    virtual ~UserMessages() = default;
    // Shows text with an OK button and waits until it is dismissed.
    virtual void showMessage(const std::string& text) = 0;
    // The same for a failure; a window shows it with the error icon.
    virtual void showError(const std::string& text) { showMessage(text); }
    // A failure the error log records: fullText carries its error number and
    // procedure tag, description is the failure alone. The default shows
    // fullText as showError does; a sink that shows one plain line (the
    // command line's) shows description, leaving number and tag to the log.
    virtual void showLoggedError(const std::string& fullText, const std::string& description) {
        (void)description;
        showError(fullText);
    }
    // Asks a question with Yes and No buttons; true for Yes. A sink that
    // cannot ask (the command line) answers defaultAnswer.
    virtual bool askYesNo(const std::string& text, bool defaultAnswer) {
        (void)text;
        return defaultAnswer;
    }
};

// Shows text through sink; a failure of the sink is swallowed. Never throws.
void showMessage(UserMessages& sink, const std::string& text) noexcept;
void showError(UserMessages& sink, const std::string& text) noexcept;
void showLoggedError(UserMessages& sink, const std::string& fullText, const std::string& description) noexcept;
// Asks through sink; defaultAnswer when it cannot ask or fails.
bool askYesNo(UserMessages& sink, const std::string& text, bool defaultAnswer) noexcept;

// The sink that writes "quarrion: text" to standard error (the command
// line's, and the installed one until another is).
UserMessages& standardErrorMessages();

// Installs the sink the error log shows through from now on (nullptr
// restores the standard-error one). The caller keeps ownership and keeps it
// alive while installed. Returns the sink installed before (the
// standard-error one when none was).
UserMessages* setUserMessages(UserMessages* sink);
// The sink installed now.
UserMessages& installedUserMessages();

}  // namespace quarrion
