// The main of every window test program that has no special start of its own.
#include "window_test_fixture.h"

int main(int argc, char** argv) { return quarrion::test::runWindowTests(argc, argv); }
