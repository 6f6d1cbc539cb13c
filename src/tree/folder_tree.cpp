// The folder tree control and what it owns.

#include "tree/folder_tree.h"

#include "settings/error_log.h"
#include "tree/node_index.h"
#include "widgets/icons.h"

#include <limits>

namespace quarrion {
namespace {

// How long one step of adding a listed folder's nodes may take before the
// window's events run again.
constexpr std::int64_t kAddStepMs = 50;

}  // namespace

FolderTree::FolderTree(QWidget* parent)
    : QTreeWidget(parent), index_(std::make_unique<NodeKeyIndex>(this)), icons_(std::make_unique<IconStore>()),
      reader_(new ChildFolderReader(
          [this](const std::string& key, const std::vector<std::string>& folders, std::exception_ptr failure) {
              listed(key, folders, failure);
          },
          this)) {
    addStep_.setSingleShot(true);
    connect(&addStep_, &QTimer::timeout, this, [this] { addListedNodes(); });
}

// The members go before the nodes, which the QTreeWidget deletes; the index
// then follows the model no longer.
FolderTree::~FolderTree() = default;

void FolderTree::loadChildFoldersLater(QTreeWidgetItem* node, Loaded then) {
    const std::string key = nodeKey(node);
    if (key.empty() || key.front() != '/' || key.back() != '/') return;
    requested_.push_back(std::move(then));
    reader_->request(key);
}

void FolderTree::listed(const std::string& key, const std::vector<std::string>& folders, std::exception_ptr failure) {
    Loaded then = std::move(requested_.front());
    requested_.pop_front();
    // A folder not on disk shows the child folders a loaded scan recorded.
    if (folders.empty() && !folderExists(key)) {
        std::vector<std::string> recorded;
        runLogged(kSharedModule, "getChildFoldersAPI",
                  [&] { recorded = recordedFolders(key, std::numeric_limits<std::size_t>::max()); });
        arrivals_.push_back({key, std::move(recorded), 0, std::move(then)});
        if (!addStep_.isActive()) addStep_.start(0);
        return;
    }
    // A failed listing is told as the window's own listing would be; the
    // node is then finished with the children it has.
    if (failure) runLogged(kSharedModule, "getChildFoldersAPI", [&] { std::rethrow_exception(failure); });
    arrivals_.push_back({key, folders, 0, std::move(then)});
    if (!addStep_.isActive()) addStep_.start(0);
}

void FolderTree::addListedNodes() {
    const std::int64_t until = tickCountMs() + kAddStepMs;
    while (!arrivals_.empty()) {
        Arrival& arrival = arrivals_.front();
        // The node may have gone meanwhile (a reloaded tree): found by its key.
        QTreeWidgetItem* node = index_->find(QByteArray::fromStdString(arrival.key));
        if (node) {
            runLogged(kSharedModule, "getChildFoldersAPI",
                      [&] { arrival.next = addChildFolderNodes(this, node, arrival.folders, arrival.next, until); });
            if (arrival.next < arrival.folders.size() && tickCountMs() >= until) break;
            if (arrival.then) arrival.then(node);
        }
        const QByteArray key = QByteArray::fromStdString(arrival.key);
        arrivals_.pop_front();
        emit childFoldersLoaded(key);
        if (tickCountMs() >= until) break;
    }
    if (!arrivals_.empty()) addStep_.start(0);
}

}  // namespace quarrion
