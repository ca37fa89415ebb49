// RegistryGetDWORD on the real registry: only a whole REG_DWORD value is a result.
#include <gtest/gtest.h>

#include <string>

#include "cecore.h"

class Registry : public ::testing::Test {
  protected:
    std::wstring key;
    void SetUp() override {
        // The process id in the key name keeps concurrent runs of this program from sharing or
        // deleting each other's values.
        key = L"Software\\ZorvikHandsetTest\\" + std::to_wstring(GetCurrentProcessId());
        HKEY h;
        ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, NULL, 0, KEY_SET_VALUE, NULL,
                                  &h, NULL),
                  ERROR_SUCCESS);
        // Max is all bits set, so a reader that treats that value as a failure would lose it.
        const DWORD dpi = 192, zero = 0, max = 0xFFFFFFFF;
        const ULONGLONG qword = 192;
        const BYTE binary[4] = {192, 0, 0, 0};
        const WORD half = 192;
        const wchar_t text[] = L"192";
        RegSetValueExW(h, L"Dpi", 0, REG_DWORD, (const BYTE*)&dpi, sizeof dpi);
        RegSetValueExW(h, L"Zero", 0, REG_DWORD, (const BYTE*)&zero, sizeof zero);
        RegSetValueExW(h, L"Max", 0, REG_DWORD, (const BYTE*)&max, sizeof max);
        // Qword holds the right number, but as an 8-byte REG_QWORD, so neither its type nor its
        // size is a DWORD.
        RegSetValueExW(h, L"Qword", 0, REG_QWORD, (const BYTE*)&qword, sizeof qword);
        // These four bytes are the in-memory form of the DWORD 192 on little-endian Windows, so
        // only the REG_BINARY type sets this value apart from Dpi.
        RegSetValueExW(h, L"Binary", 0, REG_BINARY, binary, sizeof binary);
        // Short is typed REG_DWORD but holds only the two bytes of a WORD, so the type alone does
        // not make a result: the size must be four as well.
        RegSetValueExW(h, L"Short", 0, REG_DWORD, (const BYTE*)&half, sizeof half);
        // sizeof text includes the terminating null: four wchar_t, eight bytes.
        RegSetValueExW(h, L"Text", 0, REG_SZ, (const BYTE*)text, sizeof text);
        RegCloseKey(h);
    }
    void TearDown() override {
        // The parent delete fails while another run's key is still under it, which leaves the
        // parent for that run to remove.
        RegDeleteTreeW(HKEY_CURRENT_USER, key.c_str());
        RegDeleteKeyW(HKEY_CURRENT_USER, L"Software\\ZorvikHandsetTest");
    }
};

TEST_F(Registry, OnlyAWholeDwordValueIsRead) {
    // Failing cases must leave this value in data, which shows that a refused read writes nothing.
    static constexpr DWORD UNTOUCHED = 0xDEADBEEF;
    struct Case {
        const wchar_t* subkey; // below the test key
        const wchar_t* value;
        bool ok;
        DWORD expected;
    } cases[] = {
        {L"", L"Dpi", true, 192},  {L"", L"Zero", true, 0},     {L"", L"Max", true, 0xFFFFFFFF},
        {L"", L"Qword", false, 0}, {L"", L"Binary", false, 0},  {L"", L"Short", false, 0},
        {L"", L"Text", false, 0},  {L"", L"Missing", false, 0}, {L"\\Missing", L"Dpi", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "value " << std::string(c.value, c.value + wcslen(c.value))
                     << (*c.subkey ? " under a missing key" : ""));
        DWORD data = UNTOUCHED;
        // An empty subkey reads the test key itself, while L"\\Missing" names a child key that
        // SetUp never created.
        HRESULT hr = RegistryGetDWORD(HKEY_CURRENT_USER, (key + c.subkey).c_str(), c.value, &data);
        if (c.ok) {
            EXPECT_EQ(hr, S_OK);
            EXPECT_EQ(data, c.expected);
        } else {
            EXPECT_TRUE(FAILED(hr)) << std::hex << hr;
            EXPECT_EQ(data, UNTOUCHED);
        }
    }
    // The key does not exist, yet the expected result is E_INVALIDARG, so the null output pointer
    // is rejected before any lookup.
    EXPECT_EQ(RegistryGetDWORD(HKEY_CURRENT_USER, L"Software\\ZorvikHandsetTest\\NoSuchKey", L"Dpi",
                               NULL),
              E_INVALIDARG);
}

TEST(RegistryPrefix, HandsetDisplayStatesDoubleResolution) {
    DWORD dpi = 0;
    ASSERT_EQ(
        RegistryGetDWORD(HKEY_LOCAL_MACHINE, L"Drivers\\Display\\GPE", L"LogicalPixelsX", &dpi),
        S_OK);
    // 192 is twice the standard 96 logical pixels, the double resolution the test name refers to.
    EXPECT_EQ(dpi, 192u);
}
