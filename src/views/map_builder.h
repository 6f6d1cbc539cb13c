#pragma once
// MapBuilder: makes the map's picture (display/map_picture.h) on a thread
// of its own, through its own read-only connection to the scan database
// (and one to a saved scan to compare with), and hands it back on the
// thread that owns it (a queued call), so that the window never waits for
// the map. What it read stays with it for the next picture of the same
// records: a new size or another folder reads only what was not read yet.
//
// A newer request supersedes an older one not yet started; a picture made
// for a request that was superseded while it ran is dropped. A map reads as
// much as its pixels can show, so a running one is let finish. The thread
// ends (and its connections close) with the object.

#include "display/map_picture.h"

#include <QObject>

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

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
    Q_OBJECT
public:
    // answer(picture) runs on the owning thread for the latest request only;
    // failed(message) likewise when it failed.
    using Answer = std::function<void(std::shared_ptr<const MapPicture>)>;
    using Failure = std::function<void(const std::string&)>;
    MapBuilder(Answer answer, Failure failed, QObject* parent = nullptr);
    ~MapBuilder() override;

    void request(MapRequest request);
    // Drops any request not yet answered.
    void cancel();
    // True from a request until its answer or failure was delivered.
    bool pending() const { return pending_; }

private:
    void run();
    void deliver(std::uint64_t generation, std::function<void()> call);

    Answer answer_;
    Failure failed_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::optional<MapRequest> next_;
    bool forgetNext_ = false;       // a superseded request had records changed
    std::uint64_t generation_ = 0;  // of the latest request
    bool stopping_ = false;
    bool pending_ = false;          // the owning thread's view
    std::thread thread_;
};

}  // namespace quarrion
