// Cases that failed while the host stalled a write on the wire, run again in a fresh process.
#include "host_retry.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <stdio.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "gpio_backend.h"
#include "wire_account.h"

namespace {

constexpr int MAX_RETRIES = 2;
const wchar_t RETRY_VARIABLE[] = L"ZORVIK_HOST_RETRY";

bool HostCause(int cause) {
    return cause == WIRE_CAUSE_PAUSE || cause == WIRE_CAUSE_DRIVER;
}

WireAccount Account() {
    ChipModel chip;
    WireAccount account;
    GpioBackend_Account(&chip, &account);
    return account;
}

// When the latest gap the account logged ended. The chip's clock runs on across resets of the
// wire, so every gap of a later case ends after it.
long long LatestGapNs(const WireAccount& a) {
    return a.gaps ? a.gapLog[(a.gaps - 1) % WIRE_GAP_LOG].ns : -1;
}

struct HostWatch : ::testing::EmptyTestEventListener {
    long long startNs = -1;
    std::vector<std::string> hostFailed; // failed while the host disturbed the wire
    int otherFailed = 0;

    void OnTestStart(const ::testing::TestInfo&) override { startNs = LatestGapNs(Account()); }

    void OnTestEnd(const ::testing::TestInfo& info) override {
        if (!info.result()->Failed())
            return;
        WireAccount a = Account();
        std::string seen;
        long long first = a.gaps > WIRE_GAP_LOG ? a.gaps - WIRE_GAP_LOG : 0;
        for (long long i = first; i < a.gaps; i++) {
            const WireGap& g = a.gapLog[i % WIRE_GAP_LOG];
            if (g.ns > startNs && HostCause(g.cause))
                seen += std::string(seen.empty() ? "" : "; ") + WireGapName(g.kind) + " of " +
                        std::to_string(g.widthNs / 1000) + " us: " + WireCauseName(g.cause);
        }
        if (seen.empty()) {
            otherFailed++;
            return;
        }
        printf("host stall: %s.%s failed while the host disturbed the wire (%s)\n",
               info.test_suite_name(), info.name(), seen.c_str());
        hostFailed.push_back(std::string(info.test_suite_name()) + "." + info.name());
    }
};

int Attempt() {
    wchar_t value[16];
    return GetEnvironmentVariableW(RETRY_VARIABLE, value, 16) ? _wtoi(value) : 0;
}

// This program again with only the cases named; its exit code, or 1 when it cannot start.
int RunAgain(const std::vector<std::string>& cases, int attempt) {
    std::wstring filter = L"--gtest_filter=";
    for (size_t i = 0; i < cases.size(); i++)
        filter += (i ? L":" : L"") + std::wstring(cases[i].begin(), cases[i].end());
    wchar_t exe[MAX_PATH];
    GetModuleFileNameW(NULL, exe, MAX_PATH);
    std::wstring cmd = L"\"" + std::wstring(exe) + L"\" " + filter;
    SetEnvironmentVariableW(RETRY_VARIABLE, std::to_wstring(attempt).c_str());
    fflush(stdout);
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!CreateProcessW(exe, &cmd[0], NULL, NULL, TRUE, 0, NULL, NULL, &si, &pi)) {
        printf("host stall: cannot run the cases again: error %lu\n", GetLastError());
        return 1;
    }
    WaitForSingleObject(pi.hProcess, INFINITE);
    DWORD code = 1;
    GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
    return (int)code;
}

} // namespace

int RunTestsRetryingHostStalls(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    HostWatch* watch = new HostWatch;
    ::testing::UnitTest::GetInstance()->listeners().Append(watch);
    int rc = RUN_ALL_TESTS();
    if (!rc || watch->otherFailed || watch->hostFailed.empty())
        return rc;
    int attempt = Attempt() + 1;
    if (attempt > MAX_RETRIES) {
        printf("host stall: not run again, %d attempts already\n", MAX_RETRIES + 1);
        return rc;
    }
    printf("host stall: running %zu failed case(s) again, attempt %d of %d\n",
           watch->hostFailed.size(), attempt + 1, MAX_RETRIES + 1);
    return RunAgain(watch->hostFailed, attempt);
}
