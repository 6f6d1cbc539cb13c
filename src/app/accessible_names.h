#pragma once
// What a screen reader finds in the main window: the names of the path box,
// Go and the tree (the result views name themselves, the tabs are named by
// ResultTabs), and for a result view that is a picture (the chart) its text
// alternative as its description, made afresh whenever it is asked for.

namespace quarrion {

class MainWindow;

// Names the window's controls; call before its result views are made.
void nameControlsForScreenReaders(MainWindow& window);

}  // namespace quarrion
