// Expanding a folder with very many subfolders in the folder tree: how long
// it takes and how long the window goes without handling events meanwhile.
//
//   tree_expand_bench [COUNT]      (default 100000 subfolders, made in a temp folder)
//   tree_expand_bench --dir DIR    (expand an existing folder)

#include "tree/folder_tree.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QTreeWidget>

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

std::string makeFolders(int count) {
    char pattern[] = "/tmp/quarrion-tree-bench-XXXXXX";
    std::string dir = ::mkdtemp(pattern);
    for (int i = 0; i < count; ++i) ::mkdir((dir + "/folder " + std::to_string(i)).c_str(), 0755);
    return dir + "/";
}

}  // namespace

int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    std::string dir;
    bool made = false;
    if (argc > 2 && std::string(argv[1]) == "--dir") {
        dir = quarrion::withTrailingSlash(argv[2]);
    } else {
        int count = argc > 1 ? std::atoi(argv[1]) : 100000;
        std::fprintf(stderr, "making %d folders...\n", count);
        dir = makeFolders(count);
        made = true;
    }

    quarrion::FolderTree tree;
    tree.resize(300, 700);
    tree.show();
    QObject::connect(&tree, &QTreeWidget::itemExpanded,
                     [&tree](QTreeWidgetItem* node) { quarrion::expandFolderNode(&tree, node); });
    auto* root = new QTreeWidgetItem(QStringList{"My Computer"});
    root->setData(0, quarrion::kKeyRole, QByteArray(quarrion::kRootKey));
    tree.addTopLevelItem(root);
    root->setExpanded(true);
    QTreeWidgetItem* node = quarrion::addNode(&tree, root, dir, QString::fromStdString(dir));
    quarrion::addPlaceholders(&tree, node, true);

    // A 10 ms timer records the longest time the window went without events.
    QElapsedTimer sinceTick;
    qint64 longestGap = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        longestGap = std::max(longestGap, sinceTick.restart());
    });
    ticker.start(10);
    QApplication::processEvents();
    sinceTick.start();

    QElapsedTimer total;
    total.start();
    node->setExpanded(true);
    // The folder is listed on the tree's reader thread and its nodes added in
    // steps between which events run.
    while (tree.loading()) QApplication::processEvents(QEventLoop::AllEvents, 5);
    qint64 expandMs = total.elapsed();
    QApplication::processEvents();  // the view lays out the new rows
    qint64 shownMs = total.elapsed();
    longestGap = std::max(longestGap, sinceTick.elapsed());

    std::printf("children %d  expand %lld ms  shown %lld ms  longest stretch without events %lld ms\n",
                node->childCount(), static_cast<long long>(expandMs), static_cast<long long>(shownMs),
                static_cast<long long>(longestGap));

    // The two steps of an expansion, timed apart on a second node of the folder.
    quarrion::FolderTree other;
    other.show();
    auto* otherRoot = new QTreeWidgetItem(QStringList{"My Computer"});
    otherRoot->setData(0, quarrion::kKeyRole, QByteArray(quarrion::kRootKey));
    other.addTopLevelItem(otherRoot);
    QTreeWidgetItem* copy = quarrion::addNode(&other, otherRoot, dir, QStringLiteral("copy"));
    total.restart();
    {
        // Listed on the tree's reader and added in steps, as an expansion does.
        QEventLoop loaded;
        QObject::connect(&other, &quarrion::FolderTree::childFoldersLoaded, &loaded, &QEventLoop::quit);
        other.loadChildFoldersLater(copy);
        loaded.exec();
    }
    qint64 loadMs = total.restart();
    quarrion::addPlaceholders(&other, copy, false);
    qint64 placeholderMs = total.restart();
    std::printf("  child folders %lld ms, placeholders %lld ms\n", static_cast<long long>(loadMs),
                static_cast<long long>(placeholderMs));
    if (made) std::system(("rm -rf '" + dir + "'").c_str());
    return 0;
}
