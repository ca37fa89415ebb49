// The main of a test program on the wire: gtest's, with cases the host disturbed run again.
#include "host_retry.h"

int main(int argc, char** argv) {
    return RunTestsRetryingHostStalls(argc, argv);
}
