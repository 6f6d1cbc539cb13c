/*
 * Makes each picture on the worker's thread and returns the outcome as a closure, so that answer_
 * and failed_ run on the owning thread and not inside build. The connections and what the source
 * has read outlive a request; the next one replaces only the parts whose path or measure differs.
 */
#include "views/map_builder.h"

namespace quarrion {

MapBuilder::MapBuilder(Answer answer, Failure failed, QObject* parent)
    : QObject(parent), answer_(std::move(answer)), failed_(std::move(failed)),
      worker_([this](const MapRequest& request, Connections& connections) { return build(request, connections); },
              // A dropped request's news that the records changed holds for the next.
              [](const MapRequest& dropped, MapRequest& next) { next.recordsChanged |= dropped.recordsChanged; }) {}

LatestRequestWorker<MapRequest>::Answer MapBuilder::build(const MapRequest& request, Connections& connections) const {
    Database& db = connections.db;
    Database& saved = connections.saved;
    std::unique_ptr<MapSource>& source = connections.source;
    try {
        if (!db.isOpen() || db.path() != request.databasePath) {
            // The source reads through this connection, so it goes before the connection closes.
            source.reset();
            db.close();
            db.openReadOnlyForOneThread(request.databasePath);
            db.execute("PRAGMA busy_timeout=100");
        }
        // A new source has read nothing yet, so recordsChanged matters only when the old one is
        // kept.
        if (!source || source->measure() != request.measure)
            source = std::make_unique<MapSource>(db, request.measure);
        else if (request.recordsChanged)
            source->forget();
        std::optional<MapComparison> comparison;
        // An empty savedPath leaves the comparison unset, but an open saved connection stays for
        // later requests.
        if (!request.savedPath.empty()) {
            if (!saved.isOpen() || saved.path() != request.savedPath) {
                saved.close();
                saved.openReadOnlyForOneThread(request.savedPath);
            }
            comparison = MapComparison{&saved, request.savedMeasure};
        }
        // One read transaction: the sizes of one picture agree with each other.
        db.begin();
        std::shared_ptr<const MapPicture> picture;
        try {
            picture = std::make_shared<const MapPicture>(
                makeMapPicture(*source, request.folderKey, request.width, request.height, comparison));
            db.commit();
        } catch (...) {
            db.rollback();
            // What was read in a failed attempt is not kept.
            source->forget();
            throw;
        }
        return [this, picture = std::move(picture)] { answer_(picture); };
    } catch (const std::exception& e) {
        // The text is copied because the exception is gone when the closure runs.
        return [this, message = std::string(e.what())] { failed_(message); };
    }
}

}  // namespace quarrion
