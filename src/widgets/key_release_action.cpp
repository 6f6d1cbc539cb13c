#include "widgets/key_release_action.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

namespace quarrion {

KeyReleaseAction::KeyReleaseAction(QWidget* window, int key, std::function<void()> action)
    : QObject(window), window_(window), key_(key), action_(std::move(action)) {
    qApp->installEventFilter(this);
}

bool KeyReleaseAction::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyRelease || !watched->isWidgetType()) return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() != key_ || static_cast<QWidget*>(watched)->window() != window_) return false;
    // Consumed here, so the release passed on to the parents is not seen again.
    if (!key->isAutoRepeat()) action_();
    return true;
}

}  // namespace quarrion
