#pragma once
// The ground every report test stands on: a scratch scan database that the
// report writers read, message boxes recorded instead of shown, the error
// log in a scratch folder of the test's own, and numbers written with "."
// and "," whatever the machine's locale.

#include "export/report_frame.h"
#include "settings/error_log.h"
#include "test_support.h"
#include "display/display_formats.h"
#include "scan_db_fixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>

namespace quarrion::test {

// Stored times of the report tests, in America/New_York (the tests' TZ).
inline constexpr std::int64_t kDec17At1435 = 1166384107;  // 12/17/2006 02:35:07 PM
inline constexpr std::int64_t kJul4At0005 = 1151985900;   // 07/04/2006 12:05:00 AM

class ReportTest : public ::testing::Test {
protected:
    void SetUp() override {
        setCurrentNumberFormat(NumberFormat{});
        configureErrorLog(nullptr, logDir.path());
    }
    void TearDown() override { resetErrorLog(); }

    // What the error log holds; empty while nothing was logged.
    std::string errorLog() const {
        const std::string log = logDir / "errorLog.txt";
        return std::filesystem::exists(log) ? readFile(log) : std::string();
    }

    ScanDbFixture scan;
    MessageRecorder messages;
    TempDir logDir;
};

}  // namespace quarrion::test
