#pragma once
// MapBuilder: makes the map's picture (display/map_picture.h) on a thread
// of its own, through its own read-only connection to the scan database
// (and one to a saved scan to compare with), and hands it back on the
// thread that owns it, so that the window never waits for the map. What it read stays with it for the next picture of the same
// records: a new size or another folder reads only what was not read yet.
//
// A newer request supersedes an older one not yet started; a picture made
// for a request that was superseded while it ran is dropped. A map reads as
// much as its pixels can show, so a running one is let finish. The thread
// ends (and its connections close) with the object. See
// views/latest_request_worker.h.

#include "display/map_picture.h"
#include "store/database.h"
#include "views/latest_request_worker.h"

#include <QObject>

#include <functional>
#include <memory>
#include <string>

namespace quarrion {

struct MapRequest {
    std::string databasePath;
    std::string folderKey;
    int width = 0, height = 0;
    SizeMeasure measure = SizeMeasure::Apparent;
    std::string savedPath;  // a saved scan to colour by change against; empty: by type
    SizeMeasure savedMeasure = SizeMeasure::Apparent;
    bool recordsChanged = false;  // forget what was read before
};

class MapBuilder : public QObject {
public:
    // answer(picture) runs on the owning thread for the latest request only;
    // failed(message) likewise when it failed.
    using Answer = std::function<void(std::shared_ptr<const MapPicture>)>;
    using Failure = std::function<void(const std::string&)>;
    MapBuilder(Answer answer, Failure failed, QObject* parent = nullptr);

    void request(MapRequest request) { worker_.request(std::move(request)); }
    // Drops any request not yet answered.
    void cancel() { worker_.cancel(); }
    // True from a request until its answer or failure was delivered.
    bool pending() const { return worker_.pending(); }

private:
    // What the builder's thread keeps from one picture to the next.
    struct Connections {
        Database db, saved;
        std::unique_ptr<MapSource> source;  // what was read of db
    };
    LatestRequestWorker<MapRequest>::Answer build(const MapRequest& request, Connections& connections) const;

    Answer answer_;
    Failure failed_;
    LatestRequestWorker<MapRequest, Connections> worker_;  // last: it runs what is above
};

}  // namespace quarrion
