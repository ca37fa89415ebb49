// Busy-wait delays: the sub-millisecond part through clk_pause, whole milliseconds on the
// 32,768 Hz counter that EnableFlashLight(3) maps.
#include "flash_internal.h"

static const unsigned int US_PER_MS = 1000;
static const unsigned int COUNTER_WORD = 1; // byte offset 4 of the page
static const unsigned int COUNTS_PER_125_MS = 4096;
// ms * 4096 must fit in 32 bits.
static const unsigned int MAX_WAIT_MS = (1u << 20) - 1;
static const unsigned int FALLBACK_PAUSE_US = 500;

// Counts off whole milliseconds on the counter; the unsigned difference survives its wrap.
void WaitSleepTicks(unsigned int ms) {
    unsigned int ticks = (ms * COUNTS_PER_125_MS) / 125;
    volatile DWORD* pTimer = g_pSleepTimer;
    DWORD start = pTimer[COUNTER_WORD];
    while ((DWORD)(pTimer[COUNTER_WORD] - start) < ticks)
        ;
}

void DelayUs(unsigned int us) {
    unsigned int rem = us % US_PER_MS;
    clk_pause(rem);
    if (us < US_PER_MS)
        return;
    unsigned int ms = (us - rem) / US_PER_MS;
    // Before the counter page is mapped there is no counter: pause the milliseconds instead.
    if (!g_pSleepTimer) {
        for (unsigned int i = 0; i < ms * (US_PER_MS / FALLBACK_PAUSE_US); i++)
            clk_pause(FALLBACK_PAUSE_US);
        return;
    }
    for (; ms > MAX_WAIT_MS; ms -= MAX_WAIT_MS)
        WaitSleepTicks(MAX_WAIT_MS);
    WaitSleepTicks(ms);
}
