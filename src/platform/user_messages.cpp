/*
 * Passes messages to a sink and keeps the process-wide pointer to the installed one, which starts
 * at the standard-error sink. The free functions wrap the sink's methods of the same names and
 * stop exceptions there, so reporting a failure cannot raise another.
 */
#include "platform/user_messages.h"

#include <cstdio>

namespace quarrion {
namespace {

class StandardErrorMessages final : public UserMessages {
public:
    void showMessage(const std::string& text) override {
        std::fprintf(stderr, "quarrion: %s\n", text.c_str());
    }
    // showError is not overridden here, so the base class hands it to showMessage and one line is
    // printed.
    void showLoggedError(const std::string&, const std::string& description) override { showError(description); }
};

StandardErrorMessages standardError;
UserMessages* installedSink = &standardError;

}  // namespace

UserMessages& standardErrorMessages() { return standardError; }

UserMessages* setUserMessages(UserMessages* sink) {
    UserMessages* previous = installedSink;
    // Null is replaced before it is stored, so installedUserMessages can dereference the pointer
    // unchecked.
    installedSink = sink ? sink : &standardError;
    return previous;
}

void showMessage(UserMessages& sink, const std::string& text) noexcept {
    try {
        sink.showMessage(text);
    } catch (...) {
    }
}

void showError(UserMessages& sink, const std::string& text) noexcept {
    try {
        sink.showError(text);
    } catch (...) {
    }
}

void showLoggedError(UserMessages& sink, const std::string& fullText, const std::string& description) noexcept {
    try {
        sink.showLoggedError(fullText, description);
    } catch (...) {
    }
}

bool askYesNo(UserMessages& sink, const std::string& text, bool defaultAnswer) noexcept {
    try {
        return sink.askYesNo(text, defaultAnswer);
    } catch (...) {
        return defaultAnswer;
    }
}

UserMessages& installedUserMessages() { return *installedSink; }

}  // namespace quarrion
