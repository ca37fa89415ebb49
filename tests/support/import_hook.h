// Replaces a function this program imports, so a test sees (or steers) what the program's code
// asks of the platform. Only calls made through this program's own import table are caught: the
// program's code linked into the test is, other modules are not.
#pragma once

#include <windows.h>

#include <vector>

// Returns the entry it replaced, or nullptr when the program does not import the function. The
// replaced entry is also stored in *saved, before the replacement can be called.
inline void* HookImport(const char* dll, const char* function, void* replacement,
                        void** saved = nullptr) {
    BYTE* base = (BYTE*)GetModuleHandleW(NULL);
    IMAGE_NT_HEADERS* nt = (IMAGE_NT_HEADERS*)(base + ((IMAGE_DOS_HEADER*)base)->e_lfanew);
    IMAGE_DATA_DIRECTORY& dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    for (IMAGE_IMPORT_DESCRIPTOR* imp = (IMAGE_IMPORT_DESCRIPTOR*)(base + dir.VirtualAddress);
         imp->Name; imp++) {
        if (lstrcmpiA((char*)(base + imp->Name), dll) != 0)
            continue;
        IMAGE_THUNK_DATA* names = (IMAGE_THUNK_DATA*)(base + imp->OriginalFirstThunk);
        IMAGE_THUNK_DATA* slots = (IMAGE_THUNK_DATA*)(base + imp->FirstThunk);
        for (; names->u1.AddressOfData; names++, slots++) {
            if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal))
                continue;
            IMAGE_IMPORT_BY_NAME* byName = (IMAGE_IMPORT_BY_NAME*)(base + names->u1.AddressOfData);
            if (lstrcmpA((char*)byName->Name, function) != 0)
                continue;
            DWORD protect;
            VirtualProtect(&slots->u1.Function, sizeof(void*), PAGE_READWRITE, &protect);
            void* original = (void*)slots->u1.Function;
            if (saved)
                *saved = original;
            slots->u1.Function = (ULONG_PTR)replacement;
            VirtualProtect(&slots->u1.Function, sizeof(void*), protect, &protect);
            return original;
        }
    }
    return nullptr;
}

// Hooks for the life of a scope, put back in reverse order.
class ImportHooks {
  public:
    ImportHooks() = default;
    ImportHooks(const ImportHooks&) = delete;
    ImportHooks& operator=(const ImportHooks&) = delete;
    ~ImportHooks() {
        for (size_t i = hooks_.size(); i-- > 0;)
            HookImport(hooks_[i].dll, hooks_[i].function, hooks_[i].original);
    }
    // The replaced entry goes to *saved, for the replacement to call on; false when the program
    // does not import the function.
    bool Hook(const char* dll, const char* function, void* replacement, void** saved) {
        void* original = HookImport(dll, function, replacement, saved);
        if (original)
            hooks_.push_back({dll, function, original});
        return original != nullptr;
    }

  private:
    struct Hooked {
        const char* dll;
        const char* function;
        void* original;
    };
    std::vector<Hooked> hooks_;
};
