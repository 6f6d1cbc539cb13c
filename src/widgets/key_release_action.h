#pragma once
// Runs an action when a key is released in a window, wherever its focus is,
// once per release: the repeats of a held key do nothing. The release is
// consumed, so the window's widgets do not see it.

#include <QObject>

#include <functional>

class QWidget;

namespace quarrion {

class KeyReleaseAction final : public QObject {
public:
    // A child of window; watches the whole application's key releases.
    KeyReleaseAction(QWidget* window, int key, std::function<void()> action);

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* window_;
    int key_;
    std::function<void()> action_;
};

}  // namespace quarrion
