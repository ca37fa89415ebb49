// The first completed paint's hook, until the start-up demonstration takes it over.
#include "scene.h"
#include "torch.h"

void OnFirstPaint() {
    TorchStore(&g_bFirstPaint, 0);
}
