#pragma once
// ResultView: what the main window knows of the view on one result tab (the
// chart, the lists, and any later tab). The window keeps its views in one
// list in tab order and reaches each only through this interface; a new tab
// is one class that implements it and one line that lists it where the
// window makes its views.
//
// A view is its own widget (a class deriving from a Qt widget and from
// ResultView), reads the scan database through the views connection, and is
// called on the window's thread only. The window calls, for the folder
// selected in the tree (a tree key: a folder path ending in "/"):
//   - folderSelected on every view when another folder is selected;
//   - refreshFolder(Shown) on the front view when it comes to the front, when
//     a folder is selected, when a scan has ended and after any change below;
//   - refreshFolder(Live) on the front view every 3 s while a scan writes;
//   - settle on every view every 3 s while no scan runs.
// A failure of folderSelected or refreshFolder is raised to the window, which
// logs it under refreshProcedure() and goes on.

#include "store/size_measure.h"

#include <QString>

#include <string>

class QWidget;

namespace quarrion {

class ResultList;
class SavedScan;

class ResultView {
public:
    // Why refreshFolder is called.
    enum class Refresh {
        // The view is shown for the folder (brought to the front, the folder
        // selected, a scan ended, the records changed): it reads what it
        // needs and arranges itself as when first shown (a list sorted by its
        // saved column with its first row selected).
        Shown,
        // The front view while a scan writes: it adds what was committed
        // since its last read and keeps the order the scan brings (a list's
        // rows in the order they arrive). It must stay quick: the window's
        // thread waits for it.
        Live,
    };

    // What the list menu acts on: the view's list, and the title of what is
    // copied from it, to which the window adds the folder key ("Details - ").
    struct MenuList {
        ResultList* list = nullptr;  // null: the list menu does nothing on this tab
        std::string titlePrefix;
    };

    virtual ~ResultView() = default;

    // The view as a widget; the window puts it on its tab page (which then owns it).
    virtual QWidget* widget() = 0;
    // The tab's caption as shown ("&&" shows one ampersand); a screen reader
    // reads it without its padding blanks.
    virtual QString caption() const = 0;
    // The procedure name the window logs the view's failures under (data of
    // the error log, kept as users' logs have always shown it).
    virtual const char* refreshProcedure() const = 0;

    // Brings the view up to date for folderKey; an empty key or "ROOT" leaves
    // it as it is.
    virtual void refreshFolder(const std::string& folderKey, Refresh refresh) = 0;
    // Another folder was selected, before the front view is refreshed for it.
    // A view that follows the selection even behind another tab (the chart)
    // rebuilds here; the others wait for refreshFolder.
    virtual void folderSelected(const std::string& folderKey) { (void)folderKey; }
    // No scan runs (a timer tick): puts back what the Live refreshes left,
    // e.g. a list into its saved sort order. Cheap when there is nothing to do.
    virtual void settle() {}
    // A scan starts writing (true) or has ended (false).
    virtual void setScanRunning(bool running) { (void)running; }

    // The size the view shows (apparent size or disk usage); a change shows
    // from the next refresh on.
    virtual void setSizeMeasure(SizeMeasure measure) = 0;
    // The earlier scan the view compares with (null: none); the next refresh
    // shows it. saved outlives its use here: the window sets null (or
    // another) before it lets go of one.
    virtual void setSavedScan(SavedScan* saved) { (void)saved; }
    // The records were replaced or changed below the folders shown: the view
    // empties and forgets what it read, so the next refresh reads afresh.
    virtual void reset() = 0;

    // The view told in words, as a screen reader reads it for a view that is
    // a picture (the chart's folder and its largest entries); empty for a
    // view that is a list, which a screen reader reads row by row.
    virtual QString textAlternative() const = 0;
    // What the list menu acts on; none by default.
    virtual MenuList menuList() { return {}; }
};

}  // namespace quarrion
