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
          [this](const std::string& key, const std::vector<std::string>& folders, bool onDisk,
                 std::exception_ptr failure) { listed(key, folders, onDisk, failure); },
          [this](const std::string& key, ChildFolderReader::Access access) {
              accessAsked_.erase(key);
              emit folderAccessChecked(QByteArray::fromStdString(key), access.onDisk, access.listable, access.enterable);
          },
          this)) {
    addStep_.setSingleShot(true);
    connect(&addStep_, &QTimer::timeout, this, [this] { addListedNodes(); });
    connect(this, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem* node) { dropOnCollapse(node); });
}

// The members go before the nodes, which the QTreeWidget deletes; the index
// then follows the model no longer.
FolderTree::~FolderTree() = default;

void FolderTree::loadChildFoldersLater(QTreeWidgetItem* node, Loaded then, LoadOptions options) {
    const std::string key = nodeKey(node);
    if (key.empty() || key.front() != '/' || key.back() != '/') return;
    requested_[key].push_back({std::move(then), std::move(options.dropped)});
    if (options.checkAccess) accessAsked_.insert(key);
    reader_->request(key, /*list=*/true, options.checkAccess);
}

void FolderTree::runLater(ChildFolderReader::Work work) {
    ++workInHand_;
    reader_->run([this, work = std::move(work)]() -> std::function<void()> {
        std::function<void()> then;
        std::exception_ptr failure;
        try {
            then = work();
        } catch (...) {
            failure = std::current_exception();
        }
        // Runs only while the reader, a child of the tree, is there.
        return [this, then = std::move(then), failure] {
            --workInHand_;
            if (failure) runLogged(kSharedModule, "runLater", [&] { std::rethrow_exception(failure); });
            if (then) then();
        };
    });
}

void FolderTree::listed(const std::string& key, std::vector<std::string> folders, bool onDisk,
                        std::exception_ptr failure) {
    std::vector<Request> requests;
    if (const auto asked = requested_.find(key); asked != requested_.end()) {
        requests = std::move(asked->second);
        requested_.erase(asked);
    }
    if (!onDisk) {
        // A folder not on disk shows the child folders a loaded scan recorded.
        folders.clear();
        runLogged(kSharedModule, "getChildFoldersAPI",
                  [&] { folders = recordedFolders(key, std::numeric_limits<std::size_t>::max()); });
    } else if (failure) {
        // A failed listing is told as the window's own listing would be; the
        // node is then finished with the children it has.
        runLogged(kSharedModule, "getChildFoldersAPI", [&] { std::rethrow_exception(failure); });
    }
    arrivals_.push_back({key, std::move(folders), 0, std::move(requests)});
    if (!addStep_.isActive()) addStep_.start(0);
}

void FolderTree::addListedNodes() {
    const std::int64_t until = tickCountMs() + kAddStepMs;
    while (!arrivals_.empty()) {
        Arrival& arrival = arrivals_.front();
        // The node may have gone meanwhile (a reloaded tree): found by its
        // key. A listing whose every request was dropped adds nothing.
        QTreeWidgetItem* node =
            arrival.requests.empty() ? nullptr : index_->find(QByteArray::fromStdString(arrival.key));
        if (node) {
            runLogged(kSharedModule, "getChildFoldersAPI",
                      [&] { arrival.next = addChildFolderNodes(this, node, arrival.folders, arrival.next, until); });
            if (arrival.next < arrival.folders.size() && tickCountMs() >= until) break;
        }
        const QByteArray key = QByteArray::fromStdString(arrival.key);
        const std::vector<Request> requests = std::move(arrival.requests);
        arrivals_.pop_front();
        if (node)
            for (const Request& request : requests)
                if (request.then) request.then(node);
        emit childFoldersLoaded(key);
        if (tickCountMs() >= until) break;
    }
    if (!arrivals_.empty()) addStep_.start(0);
}

namespace {

// Takes the requests that a collapse drops out of requests, into dropped.
void takeDropped(std::vector<FolderTree::Loaded>& dropped, auto& requests) {
    std::erase_if(requests, [&](auto& request) {
        if (!request.dropped) return false;
        dropped.push_back(std::move(request.dropped));
        return true;
    });
}

}  // namespace

void FolderTree::dropOnCollapse(QTreeWidgetItem* node) {
    const std::string key = nodeKey(node);
    std::vector<Loaded> dropped;
    // The entry stays: the listing is still on its way.
    if (const auto asked = requested_.find(key); asked != requested_.end()) takeDropped(dropped, asked->second);
    for (Arrival& arrival : arrivals_)
        if (arrival.key == key) takeDropped(dropped, arrival.requests);
    for (const Loaded& drop : dropped) drop(node);
}

}  // namespace quarrion
