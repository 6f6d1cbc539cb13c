// The worker behind the History tab's reader and the map's builder: the
// latest request wins, what a dropped one brings is carried over, and the
// thread keeps its state from one request to the next.

#include "hanging_call.h"
#include "views/latest_request_worker.h"

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace quarrion {
namespace {

struct Job {
    std::string name;
    bool recordsChanged = false;
};

// The requests the worker ran and the answers delivered, as text.
struct Journal {
    std::mutex mutex;
    std::vector<std::string> ran;  // "name" or "name+changed"
    std::vector<std::string> delivered;
};

TEST(LatestRequestWorker, OnlyTheLatestRequestIsAnsweredAndOnesSupersededBeforeTheyBeganNeverRun) {
    auto journal = std::make_shared<Journal>();
    auto first = std::make_shared<test::HangingCall>();
    LatestRequestWorker<Job> worker([journal, first](const Job& job, NoWorkerState&) {
        if (job.name == "first") first->hang();
        {
            std::lock_guard lock(journal->mutex);
            journal->ran.push_back(job.name);
        }
        return [journal, name = job.name] { journal->delivered.push_back(name); };
    });
    worker.request({"first"});
    ASSERT_TRUE(first->waitUntilHanging());
    worker.request({"second"});
    worker.request({"third"});
    EXPECT_TRUE(worker.pending());
    first->releaseAndWait();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !worker.pending(); }, 10000));
    QTest::qWait(20);
    std::lock_guard lock(journal->mutex);
    EXPECT_EQ(journal->ran, (std::vector<std::string>{"first", "third"})) << "the running one ends; second never runs";
    EXPECT_EQ(journal->delivered, std::vector<std::string>{"third"});
}

TEST(LatestRequestWorker, WhatADroppedRequestBringsIsCarriedToTheNextOneAlsoAfterACancel) {
    auto journal = std::make_shared<Journal>();
    // A new gate for each case, set before the request that meets it.
    auto gate = std::make_shared<test::HangingCall>();
    LatestRequestWorker<Job> worker(
        [journal, &gate](const Job& job, NoWorkerState&) {
            if (job.name == "gate") gate->hang();
            std::lock_guard lock(journal->mutex);
            journal->ran.push_back(job.name + (job.recordsChanged ? "+changed" : ""));
            return LatestRequestWorker<Job>::Answer();
        },
        [](const Job& dropped, Job& next) { next.recordsChanged |= dropped.recordsChanged; });
    const auto waitForRuns = [&](std::size_t count) {
        return QTest::qWaitFor(
            [&] {
                std::lock_guard lock(journal->mutex);
                return journal->ran.size() >= count;
            },
            10000);
    };
    // Each case holds the worker on a gate while the requests come.
    const struct {
        std::vector<Job> requests;  // after the gate
        bool cancelFirst;           // a cancel before the last request
        std::string ran;            // what ran after the gate
    } cases[] = {
        {{{"a", true}, {"b", false}}, false, "b+changed"},
        {{{"a", false}, {"b", false}}, false, "b"},
        {{{"a", true}, {"b", false}}, true, "b+changed"},
        {{{"a", true}, {"b", false}, {"c", false}}, false, "c+changed"},
    };
    std::size_t runs = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ran);
        gate = std::make_shared<test::HangingCall>();
        worker.request({"gate"});
        ASSERT_TRUE(gate->waitUntilHanging());
        for (std::size_t i = 0; i < c.requests.size(); ++i) {
            if (c.cancelFirst && i + 1 == c.requests.size()) worker.cancel();
            worker.request(c.requests[i]);
        }
        gate->releaseAndWait();
        runs += 2;
        ASSERT_TRUE(waitForRuns(runs));
        std::lock_guard lock(journal->mutex);
        EXPECT_EQ(journal->ran.back(), c.ran);
    }
    // What ran is carried no further: the next request brings only its own.
    worker.request({"d", false});
    ASSERT_TRUE(waitForRuns(runs + 1));
    std::lock_guard lock(journal->mutex);
    EXPECT_EQ(journal->ran.back(), "d");
}

// A state that tells where it was made and destroyed, and how often it served.
struct CountingState {
    static inline std::mutex mutex;
    static inline std::vector<std::thread::id> madeOn, destroyedOn;
    int served = 0;
    CountingState() {
        std::lock_guard lock(mutex);
        madeOn.push_back(std::this_thread::get_id());
    }
    ~CountingState() {
        std::lock_guard lock(mutex);
        destroyedOn.push_back(std::this_thread::get_id());
    }
};

TEST(LatestRequestWorker, TheStateIsTheThreadsOwnAndServesEveryRequest) {
    std::vector<int> served;
    {
        LatestRequestWorker<Job, CountingState> worker([&served](const Job&, CountingState& state) {
            const int count = ++state.served;
            return [&served, count] { served.push_back(count); };
        });
        for (int i = 0; i < 3; ++i) {
            worker.request({"job"});
            ASSERT_TRUE(QTest::qWaitFor([&] { return !worker.pending(); }, 10000));
        }
        EXPECT_EQ(served, (std::vector<int>{1, 2, 3}));
        worker.request({"unanswered"});  // the worker goes before its answer is delivered
    }
    QTest::qWait(20);
    EXPECT_EQ(served.size(), 3u) << "nothing is delivered after the worker is gone";
    std::lock_guard lock(CountingState::mutex);
    ASSERT_EQ(CountingState::madeOn.size(), 1u);
    ASSERT_EQ(CountingState::destroyedOn.size(), 1u);
    EXPECT_EQ(CountingState::madeOn[0], CountingState::destroyedOn[0]);
    EXPECT_NE(CountingState::madeOn[0], std::this_thread::get_id());
}

}  // namespace
}  // namespace quarrion
