#pragma once
// What a screen reader finds in the main window: the names of the path box,
// Go and the tree (the result views name themselves, the tabs are named by
// ResultTabs), and for a result view that is a picture (the chart) its text
// alternative as its description, made afresh whenever it is asked for (its
// chart, which takes the focus, the same); and menu entries' names without
// their captions' blanks.

#include <vector>

class QAction;
class QLineEdit;
class QPushButton;
class QTreeWidget;

namespace quarrion {

// Names the main window's controls (its path box, Go button and folder
// tree); call before its result views are made.
void nameControlsForScreenReaders(QLineEdit* pathBox, QPushButton* goButton, QTreeWidget* tree);

// Menu entries whose captions begin or end with blanks are read out
// without them (the captions shown stay as they are). Call before a screen
// reader first asks for them.
void nameMenuEntriesForScreenReaders(const std::vector<QAction*>& entries);

}  // namespace quarrion
