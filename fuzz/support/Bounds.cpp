#include "Bounds.h"

#include <sanitizer/allocator_interface.h>

#include <string>

#include "Finding.h"
#include "Script/framework/Application.h"
#include "Script/framework/Exception.h"

namespace fuzz {

namespace {

// Thrown by the pump; the call at which it is thrown reports it as a
// run-time error, as it does a host's Stop button.
class EBudgetExceeded : public fw::Exception {
public:
    using fw::Exception::Exception;
};

struct Budget {
    bool countSteps = true;
    bool watchMemory = true;
    bool watchTime = true;
    uint64_t calls = 0;
    size_t baseBytes = 0;
    std::chrono::steady_clock::time_point deadline{};
    const char* noEvaluation = nullptr;  // what must not evaluate, while it runs
};

Budget gBudget;

void Pump(void*) {
    Budget& b = gBudget;
    if (b.noEvaluation)
        Finding("evaluates", std::string(b.noEvaluation) + " evaluated script code (the message pump ran)");
    // Once exceeded, every later call throws again, so that a script that
    // catches the first stop cannot go on.
    ++b.calls;
    if (b.countSteps && b.calls > kMaxSteps) throw EBudgetExceeded("fuzz: step budget exceeded");
    if (b.watchMemory && __sanitizer_get_current_allocated_bytes() > b.baseBytes + kMaxMemory)
        throw EBudgetExceeded("fuzz: memory budget exceeded");
    // The clock only every 256 calls: reading it costs more than a call.
    if (b.watchTime && (b.calls & 0xFF) == 0 && std::chrono::steady_clock::now() > b.deadline)
        throw EBudgetExceeded("fuzz: time budget exceeded");
}

void DiscardMessage(void*, const std::string&) {}

}  // namespace

void InstallHooks() {
    fw::Application().SetProcessMessagesHook(&Pump);
    fw::Application().SetShowMessageHook(&DiscardMessage);
}

void SetPumpBounds(bool steps, bool memory, bool time) {
    gBudget.countSteps = steps;
    gBudget.watchMemory = memory;
    gBudget.watchTime = time;
}

void StartBudget() {
    gBudget.calls = 0;
    gBudget.baseBytes = __sanitizer_get_current_allocated_bytes();
    gBudget.deadline = std::chrono::steady_clock::now() + kTimeLimit;
}

TNoEvaluation::TNoEvaluation(const char* what) noexcept : previous_(gBudget.noEvaluation) {
    gBudget.noEvaluation = what;
}

TNoEvaluation::~TNoEvaluation() { gBudget.noEvaluation = previous_; }

void OnHostCall(const char* name) {
    if (gBudget.noEvaluation)
        Finding("evaluates",
                std::string(gBudget.noEvaluation) + " evaluated script code (host function " + name + " ran)");
}

}  // namespace fuzz
