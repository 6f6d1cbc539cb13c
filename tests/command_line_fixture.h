#pragma once
// The ground of the tests that run the built program: a scratch home folder
// of the test's own and a run of `quarrion --home HOME ...` in it.

#include "test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quarrion::test {

class CommandLineTest : public ::testing::Test {
protected:
    // Runs the built quarrion with --home home before args; its exit status
    // and what it wrote.
    ProcessResult quarrion(std::vector<std::string> args) const {
        args.insert(args.begin(), {buildDir() + "quarrion", "--home", home.path()});
        return runProcess(args);
    }

    TempDir home;
};

}  // namespace quarrion::test
