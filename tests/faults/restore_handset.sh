#!/usr/bin/env bash
# After the fault matrix, however it ended: no Zorvik.exe left running and the display's
# LogicalPixelsX back at its default, so a run killed at its timeout cannot fail the tests after it.
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
exec "$ROOT/zorvik.sh" exec --dpi 192 cmd /c "taskkill /f /im Zorvik.exe >nul 2>&1 & exit /b 0"
