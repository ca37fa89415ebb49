// Cases on the wire that failed while the host stalled a write are run once more, in a fresh
// process, so a stall of the virtual machine never fails a run; every other failure stands.
#pragma once

// Runs the cases as gtest would and returns the exit code. A failed case during which the wire's
// account blamed a violation or a train cut short on the host (a pause or the driver) is run
// again, at most twice; the run ends with the last attempt's result.
int RunTestsRetryingHostStalls(int argc, char** argv);
