#pragma once
// What the menu commands of the File menu and of the list and map menus
// reach of the window: its long-lived objects, the status bar, the views
// the commands draw or refill, the hooks their dialogs go through, and the
// window's steps after records change. The main window fills one for each
// command it runs; the commands take it in place of the window, so that
// they know nothing else of it.

#include "store/size_measure.h"

#include <functional>
#include <memory>

class QLabel;
class QProgressBar;
class QWidget;

namespace quarrion {

class FolderTree;
class IniFile;
class MapView;
class SavedScan;
class ScanDatabase;
class ScanSession;
class Settings;
class SizeChart;
class UserMessages;
struct CommandHooks;
struct DialogStarts;
struct ExportOptions;
struct ProgramFolder;

struct CommandContext {
    // The widget the commands' dialogs open over.
    QWidget* dialogParent;

    // The long-lived objects, owned by the window for the whole run.
    ScanDatabase& database;
    Settings& settings;
    IniFile& iniFile;
    ScanSession& scanSession;
    // Where messages and questions go.
    UserMessages& messages;
    const ProgramFolder& programFolder;

    // The folder tree; null when start-up failed.
    FolderTree* tree;
    // The status bar's path/message panel, where a command says what it did.
    QLabel* pathPanel;
    // The progress bar over the rate panel; hidden unless a command shows it.
    QProgressBar* progressBar;
    // The chart and the map the picture commands draw; null when start-up
    // failed.
    SizeChart* sizeChart;
    MapView* mapView;
    // The size every view and report shows now.
    SizeMeasure sizeMeasure;

    // The export options, kept from one export to the next.
    ExportOptions& exportOptions;
    // The dialogs and the desktop as the commands reach them.
    CommandHooks& commandHooks;
    // Where the real file dialogs start.
    DialogStarts& dialogStarts;

    // Makes this the earlier scan the files list and the chart's tip compare
    // with (null for none) and refills the front view.
    std::function<void(std::unique_ptr<SavedScan>)> compareWithScan;
    // After the scan records were replaced or changed below the folders
    // shown: every view reads them afresh for the selected folder.
    std::function<void()> rereadReplacedRecords;
    // After a load or import: folders this disk does not hold are shown from
    // the records and never scanned.
    std::function<void()> markRecordsFromFile;
};

}  // namespace quarrion
