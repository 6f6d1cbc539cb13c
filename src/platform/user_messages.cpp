#include "platform/user_messages.h"

#include <cstdio>

namespace quarrion {
namespace {

class StandardErrorMessages final : public UserMessages {
public:
    void showMessage(const std::string& text) override {
        std::fprintf(stderr, "quarrion: %s\n", text.c_str());
    }
};

StandardErrorMessages standardErrorMessages;
UserMessages* installedSink = &standardErrorMessages;

}  // namespace

void setUserMessages(UserMessages* sink) {
    installedSink = sink ? sink : &standardErrorMessages;
}

void showMessage(const std::string& text) noexcept {
    try {
        installedSink->showMessage(text);
    } catch (...) {
    }
}

void showError(const std::string& text) noexcept {
    try {
        installedSink->showError(text);
    } catch (...) {
    }
}

bool askYesNo(const std::string& text, bool defaultAnswer) noexcept {
    try {
        return installedSink->askYesNo(text, defaultAnswer);
    } catch (...) {
        return defaultAnswer;
    }
}

}  // namespace quarrion
