#pragma once
// The scan options of the View menu ("Stay on One File System", "Exclude
// Patterns..."), as the next scan will have them. A running scan read them
// as it started, on its own thread: a change made meanwhile waits until it
// has ended, and is kept all the same when the window closes first.

#include <optional>
#include <string>
#include <vector>

namespace quarrion {

class Settings;

class ScanOptionChanges {
public:
    struct Options {
        bool oneFileSystem = false;
        std::vector<std::string> excludePatterns;
    };

    // settings are the window's, which each scan reads as it starts; they
    // outlive this object.
    explicit ScanOptionChanges(Settings& settings) : settings_(settings) {}

    // The options as the next scan will have them.
    Options next() const;
    // Changes them: in the settings at once unless a scan runs, else once
    // applyWaiting is called.
    void change(Options next, bool scanRunning);
    // A scan has ended: a change that waited for it goes into the settings.
    void applyWaiting();
    // Puts a change still waiting into values (what closing saves).
    void addWaitingTo(Settings& values) const;

private:
    Settings& settings_;
    std::optional<Options> waiting_;
};

}  // namespace quarrion
