#pragma once
// What a screen reader finds in the main window: each control's name (the
// path box, Go, the tree, the chart and its pager, the three lists; the tabs
// are named by ResultTabs), and the chart's text alternative, made afresh
// whenever it is asked for.

namespace quarrion {

class MainWindow;

// Names the window's controls; call once its views exist.
void nameControlsForScreenReaders(MainWindow& window);

}  // namespace quarrion
