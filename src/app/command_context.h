#pragma once
// What the menu commands of the File menu and of the list and map menus
// reach of the window: its long-lived objects, the status bar, the views
// the commands draw or refill, and the hooks their dialogs go through. The
// main window implements it; the commands take it in place of the window,
// so that they know nothing else of it.

#include "store/size_measure.h"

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

class CommandContext {
public:
    // The widget the commands' dialogs open over.
    virtual QWidget* dialogParent() = 0;

    // The long-lived objects, owned by the window for the whole run.
    virtual ScanDatabase& database() = 0;
    virtual Settings& settings() = 0;
    virtual IniFile& iniFile() = 0;
    virtual ScanSession& scanSession() = 0;
    // Where messages and questions go.
    virtual UserMessages& messages() = 0;
    virtual const ProgramFolder& programFolder() const = 0;

    // The folder tree; null when start-up failed.
    virtual FolderTree* tree() const = 0;
    // The status bar's path/message panel, where a command says what it did.
    virtual QLabel* pathPanel() const = 0;
    // The progress bar over the rate panel; hidden unless a command shows it.
    virtual QProgressBar* progressBar() const = 0;
    // The chart and the map the picture commands draw; null when start-up
    // failed.
    virtual SizeChart* sizeChart() const = 0;
    virtual MapView* mapView() const = 0;
    // The size every view and report shows now.
    virtual SizeMeasure sizeMeasure() const = 0;

    // The export options, kept from one export to the next.
    virtual ExportOptions& exportOptions() = 0;
    // The dialogs and the desktop as the commands reach them.
    virtual CommandHooks& commandHooks() = 0;
    // Where the real file dialogs start.
    virtual DialogStarts& dialogStarts() = 0;

    // The earlier scan the files list and the chart's tip compare with; null
    // for none. Setting it refills the front view.
    virtual void setSavedScan(std::unique_ptr<SavedScan> saved) = 0;
    // After the scan records were replaced or changed below the folders
    // shown: every view reads them afresh for the selected folder.
    virtual void showReplacedRecords() = 0;
    // After a load or import: folders this disk does not hold are shown from
    // the records and never scanned.
    virtual void setRecordsLoadedFromFile() = 0;

protected:
    ~CommandContext() = default;
};

}  // namespace quarrion
