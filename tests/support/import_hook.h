// Replaces a function this program imports, so a test sees (or steers) what the program's code
// asks of the platform. Only calls made through this program's own import table are caught: the
// program's code linked into the test is, other modules are not.
#pragma once

#include <windows.h>

#include <vector>

#include "import_patch.h"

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
