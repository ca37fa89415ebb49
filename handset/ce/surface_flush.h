// Inside the CE layer: keep a program's windows flushed to the X screen.
#pragma once

// Once per process, from its first program window on.
void StartSurfaceFlush();
