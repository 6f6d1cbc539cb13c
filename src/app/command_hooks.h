#pragma once
// The places where a menu command waits for the user or hands a file to
// the desktop: a modal dialog, the save-file and open-file dialogs, opening
// a written file and opening a list's workbook copy. The window keeps one CommandHooks; each member defaults to the real
// dialog or desktop call, and tests put their own in its place.

#include <QString>

#include <functional>
#include <string>

class QDialog;
class QWidget;

namespace quarrion {

// What the save-file dialog is asked for.
struct SaveFileRequest {
    QString caption;
    QString filter;       // Qt form: "HTML Files (*.html);;All Files (*.*)"
    QString defaultName;  // a bare file name, no folder
};

// What the user chose: an empty path means the dialog was cancelled.
struct SaveFileChoice {
    QString path;
    QString selectedFilter;  // one entry of the request's filter
};

// What the open-file dialog is asked for.
struct OpenFileRequest {
    QString caption;
    QString filter;     // Qt form: "Quarrion Scan Database (*.db);;All Files (*.*)"
    QString startPath;  // the file to start at; empty: the current folder
};

// Runs a dialog modally and returns when it is closed.
using ModalDialogRunner = std::function<void(QDialog& dialog)>;
// Asks where to save a file.
using SaveFileChooser = std::function<SaveFileChoice(const SaveFileRequest& request)>;
// Asks for an existing file to open; empty text when cancelled.
using OpenFileChooser = std::function<QString(const OpenFileRequest& request)>;
// Opens a file as if the user had double-clicked it; true when the desktop
// accepted the request.
using FileOpener = std::function<bool(const QString& path)>;

// Where the real file dialogs start, kept by the window for the run.
struct DialogStarts {
    QString saveFolder;    // the folder of the last save; empty: the home folder
    QString lastLoaded;    // the scan database loaded (or compared with) last
    QString lastImported;  // the ncdu file imported last
};

struct CommandHooks {
    ModalDialogRunner runDialog;     // empty: QDialog::exec
    SaveFileChooser chooseSaveFile;  // empty: QFileDialog over parent (icons by name, NameIconProvider)
    OpenFileChooser chooseOpenFile;  // empty: QFileDialog over parent (icons by name)
    FileOpener openFile;             // empty: QDesktopServices::openUrl
    FileOpener openWorkbook;         // empty: the desktop's spreadsheet program (openWithSpreadsheetProgram)
};

// The hooks' calls, each falling back to the real one when its hook is empty.
void runModalDialog(const CommandHooks& hooks, QDialog& dialog);
// The real save dialog opens in saveFolder (the home folder when empty) with
// the default name preset, and a choice makes its folder saveFolder; the
// overwrite question is the caller's, so the dialog asks none.
SaveFileChoice chooseSaveFile(const CommandHooks& hooks, QWidget* parent, const SaveFileRequest& request,
                              QString& saveFolder);
// The real open dialog starts at the request's file, in its folder.
QString chooseOpenFile(const CommandHooks& hooks, QWidget* parent, const OpenFileRequest& request);
bool openFile(const CommandHooks& hooks, const QString& path);
// openFile of a path given as bytes: the desktop gets it byte-exact.
bool openPath(const CommandHooks& hooks, const std::string& pathBytes);

// The status-bar text when the desktop has no program to open a file or
// folder: "No program could open " followed by what (e.g. "the help page")
// and the path.
QString notOpenedText(const QString& what, const QString& path);

// The status-bar text of a command that wrote a file: what it did ("Report
// written to"), a blank and the file's path, then " (no program opened it)"
// when the desktop refused to open the file.
QString writtenFileText(const QString& done, const QString& path, bool desktopRefusedToOpen = false);

}  // namespace quarrion
