#pragma once
// Shows the wait cursor while alive, so every way out of a handler (an error
// included) puts the normal cursor back.

#include <QApplication>

namespace quarrion {

class WaitCursor {
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

}  // namespace quarrion
