#include "views/map_builder.h"

namespace quarrion {

MapBuilder::MapBuilder(Answer answer, Failure failed, QObject* parent)
    : QObject(parent), answer_(std::move(answer)), failed_(std::move(failed)), thread_([this] { run(); }) {}

MapBuilder::~MapBuilder() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        ++generation_;
    }
    wake_.notify_one();
    thread_.join();
}

void MapBuilder::request(MapRequest request) {
    {
        std::lock_guard lock(mutex_);
        // A dropped request's news that the records changed holds for the next.
        if (next_ && next_->recordsChanged) forgetNext_ = true;
        next_ = std::move(request);
        ++generation_;
    }
    pending_ = true;
    wake_.notify_one();
}

void MapBuilder::cancel() {
    std::lock_guard lock(mutex_);
    if (next_ && next_->recordsChanged) forgetNext_ = true;
    next_.reset();
    ++generation_;
    pending_ = false;
}

void MapBuilder::deliver(std::uint64_t generation, std::function<void()> call) {
    // Runs on the owning thread, where an answer overtaken by a newer request
    // or a cancel is dropped.
    QMetaObject::invokeMethod(
        this,
        [this, generation, call = std::move(call)] {
            {
                std::lock_guard lock(mutex_);
                if (generation != generation_) return;
            }
            pending_ = false;
            call();
        },
        Qt::QueuedConnection);
}

void MapBuilder::run() {
    Database db, saved;
    std::unique_ptr<MapSource> source;
    for (;;) {
        MapRequest request;
        std::uint64_t generation = 0;
        bool forget = false;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || next_.has_value(); });
            if (stopping_) return;
            request = std::move(*next_);
            next_.reset();
            generation = generation_;
            forget = request.recordsChanged || forgetNext_;
            forgetNext_ = false;
        }
        try {
            if (!db.isOpen() || db.path() != request.databasePath) {
                source.reset();
                db.close();
                db.openReadOnlyForOneThread(request.databasePath);
                db.execute("PRAGMA busy_timeout=100");
            }
            if (!source || source->measure() != request.measure)
                source = std::make_unique<MapSource>(db, request.measure);
            else if (forget)
                source->forget();
            std::optional<MapComparison> comparison;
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
            deliver(generation, [this, picture = std::move(picture)] { answer_(picture); });
        } catch (const std::exception& e) {
            deliver(generation, [this, message = std::string(e.what())] { failed_(message); });
        }
    }
}

}  // namespace quarrion
