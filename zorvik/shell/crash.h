// A program that dies of an unexpected fault switches the LED off first.
#pragma once

#include "ceplatform.h"

void InstallCrashHandler();
