// The replaced allocation functions and the wrapped entry points of the test
// kit (see allocation_hooks.h).
#include "allocation_hooks.h"

#include <cstddef>
#include <cstdlib>
#include <new>
#include <string>

#include "base_link/qvscore_base.h"

namespace alloc {
namespace {

// Plain thread-locals only: reading them must not allocate.
thread_local bool t_armed = false;
// How many exemptions surround the current code; allocations count only at 0. A depth rather than
// a flag, so that an inner Exempt that ends does not switch counting back on for the outer one.
thread_local int t_exemptDepth = 0;
// Counted from 1. Zero or a negative number makes no allocation fail, but they are still tallied.
thread_local long t_failAt = 0;
thread_local Mode t_mode = Mode::Once;
thread_local Tally t_tally;

// Counts an allocation of the library's and tells whether it is to fail.
bool Fails(bool nothrow) {
    // Returning before the increment keeps exempt allocations from shifting the numbers of the
    // library's own, so a given failAt keeps naming the same allocation.
    if (!t_armed || t_exemptDepth > 0) return false;
    const long number = ++t_tally.allocations;
    // With t_failAt at 3, Once fails number 3 and lets 4 through, while FromThen fails 3, 4, 5 and
    // so on.
    const bool fails = t_failAt > 0 && (t_mode == Mode::Once ? number == t_failAt : number >= t_failAt);
    if (fails) {
        ++t_tally.failures;
        // Sticky: one nothrow failure keeps it set, whatever form fails later.
        t_tally.nothrowFailed = t_tally.nothrowFailed || nothrow;
    }
    return fails;
}

// Both branches yield memory that std::free accepts, which the operator delete forms below rely
// on. Failure is reported as null, and the callers turn it into what their form of new promises.
void* Allocate(std::size_t size, std::size_t alignment) noexcept {
    // operator new must return a non-null pointer even for size 0, but malloc(0) may return null,
    // which AllocateOrThrow would take for exhausted memory.
    if (size == 0) size = 1;
    // malloc already aligns for std::max_align_t. posix_memalign wants a power of two that is a
    // multiple of the pointer size, which a larger valid alignment is.
    if (alignment <= alignof(std::max_align_t)) return std::malloc(size);
    void* memory = nullptr;
    return posix_memalign(&memory, alignment, size) == 0 ? memory : nullptr;
}

// The chosen failure is decided before memory is taken, so it leaves nothing to free. Real
// exhaustion throws the same exception but does not show in the tally's failures.
void* AllocateOrThrow(std::size_t size, std::size_t alignment) {
    if (Fails(false)) throw std::bad_alloc();
    void* memory = Allocate(size, alignment);
    if (memory == nullptr) throw std::bad_alloc();
    return memory;
}

// noexcept, so the chosen failure has to be a null here; an exception would end the process.
void* AllocateOrNull(std::size_t size, std::size_t alignment) noexcept {
    if (Fails(true)) return nullptr;
    return Allocate(size, alignment);
}

}  // namespace

// Starts from a fresh tally, so numbering begins at 1 for each Armed. The exemption depth is left
// alone: armed inside an Exempt, the thread counts nothing until that ends. Arming does not nest,
// as a second Armed overwrites the first one's settings and disarms the thread when it ends.
Armed::Armed(long failAt, Mode mode) {
    t_tally = Tally{};
    t_failAt = failAt;
    t_mode = mode;
    t_armed = true;
}

Armed::~Armed() { t_armed = false; }

// Reads the calling thread's tally, so it has to be called on the thread that was armed.
Tally Armed::Result() const { return t_tally; }

Exempt::Exempt() : outer_(t_exemptDepth) { ++t_exemptDepth; }

// Puts back the saved depth, which requires guards to end in the reverse order of their creation,
// as scoped objects do.
Exempt::~Exempt() { t_exemptDepth = outer_; }

// Sets the depth to 0 instead of lowering it by one, so counting resumes however many Exempt
// guards are around it. The destructor brings the old depth back, and the caller is exempt again.
Counted::Counted() : outer_(t_exemptDepth) { t_exemptDepth = 0; }

Counted::~Counted() { t_exemptDepth = outer_; }

}  // namespace alloc

namespace {
// Not above the limit that Allocate tests, so the forms of new without an alignment take the
// malloc branch.
constexpr std::size_t kDefaultAlignment = alignof(std::max_align_t);
}

void* operator new(std::size_t size) { return alloc::AllocateOrThrow(size, kDefaultAlignment); }
void* operator new[](std::size_t size) { return alloc::AllocateOrThrow(size, kDefaultAlignment); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return alloc::AllocateOrNull(size, kDefaultAlignment);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return alloc::AllocateOrNull(size, kDefaultAlignment);
}
// The compiler picks the std::align_val_t forms for types aligned more strictly than plain new
// guarantees.
void* operator new(std::size_t size, std::align_val_t alignment) {
    return alloc::AllocateOrThrow(size, static_cast<std::size_t>(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
    return alloc::AllocateOrThrow(size, static_cast<std::size_t>(alignment));
}
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return alloc::AllocateOrNull(size, static_cast<std::size_t>(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return alloc::AllocateOrNull(size, static_cast<std::size_t>(alignment));
}

// Size, alignment and nothrow arguments are ignored: whichever form of new made the block,
// std::free releases it. All forms have to be replaced together, or a block could reach a
// deallocator that does not match it.
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete(void* memory, const std::nothrow_t&) noexcept { std::free(memory); }
void operator delete[](void* memory, const std::nothrow_t&) noexcept { std::free(memory); }
void operator delete(void* memory, std::align_val_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::align_val_t) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t, std::align_val_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t, std::align_val_t) noexcept { std::free(memory); }
void operator delete(void* memory, std::align_val_t, const std::nothrow_t&) noexcept { std::free(memory); }
void operator delete[](void* memory, std::align_val_t, const std::nothrow_t&) noexcept { std::free(memory); }

// The test kit's entry points, as the library calls them: the linker sends
// the library's calls here (--wrap), and the kit's own definitions answer
// as "__real_". Their names are the entry points' mangled names.
#define NX_KIT_NAME(mangled) __asm__("__real_" mangled)
// The label fixes the symbol the linker sees, while the C++ name stays free; without it these
// functions would be mangled under their own names and --wrap would not find them.
#define NX_WRAP_NAME(mangled) __asm__("__wrap_" mangled)
// The mangled parameters of a function taking two std::string by value, with libstdc++'s __cxx11
// string. Built with the other string ABI, the symbols would differ and the log calls would not be
// wrapped.
#define NX_STRING_ARGS "NSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEES4_"

int RealSendRequest(const char*, const char*, BaseSDKCallBack*)
    NX_KIT_NAME("_Z11SendRequestPKcS0_P15BaseSDKCallBack");
int RealGetClientId(char*, int) NX_KIT_NAME("_Z11GetClientIdPci");
int RealBaseSDKInitWithSerStatus() NX_KIT_NAME("_Z24BaseSDKInitWithSerStatusv");
int RealBaseSDKUnInit() NX_KIT_NAME("_Z13BaseSDKUnInitv");
int RealRegistBroadcastCallBack(BaseSDKBroadcastCallBack*)
    NX_KIT_NAME("_Z23RegistBroadcastCallBackP24BaseSDKBroadcastCallBack");
void RealInitQvsLog(int, int) NX_KIT_NAME("_Z10initQvsLogii");
void RealLogI(std::string, std::string) NX_KIT_NAME("_Z7QVSLOGI" NX_STRING_ARGS);
void RealLogW(std::string, std::string) NX_KIT_NAME("_Z7QVSLOGW" NX_STRING_ARGS);
void RealLogE(std::string, std::string) NX_KIT_NAME("_Z7QVSLOGE" NX_STRING_ARGS);

// Declared apart from the definitions below, because GCC and Clang take an assembler label on a
// declaration but not on a function definition.
int WrapSendRequest(const char*, const char*, BaseSDKCallBack*)
    NX_WRAP_NAME("_Z11SendRequestPKcS0_P15BaseSDKCallBack");
int WrapGetClientId(char*, int) NX_WRAP_NAME("_Z11GetClientIdPci");
int WrapBaseSDKInitWithSerStatus() NX_WRAP_NAME("_Z24BaseSDKInitWithSerStatusv");
int WrapBaseSDKUnInit() NX_WRAP_NAME("_Z13BaseSDKUnInitv");
int WrapRegistBroadcastCallBack(BaseSDKBroadcastCallBack*)
    NX_WRAP_NAME("_Z23RegistBroadcastCallBackP24BaseSDKBroadcastCallBack");
void WrapInitQvsLog(int, int) NX_WRAP_NAME("_Z10initQvsLogii");
void WrapLogI(std::string, std::string) NX_WRAP_NAME("_Z7QVSLOGI" NX_STRING_ARGS);
void WrapLogW(std::string, std::string) NX_WRAP_NAME("_Z7QVSLOGW" NX_STRING_ARGS);
void WrapLogE(std::string, std::string) NX_WRAP_NAME("_Z7QVSLOGE" NX_STRING_ARGS);

namespace {

// The library's response callback, called by the kit inside SendRequest:
// the library's side again.
class LibrarySide : public BaseSDKCallBack {
public:
    // Keeps a borrowed pointer and lives on the stack of WrapSendRequest, so it serves only calls
    // made before that function returns.
    explicit LibrarySide(BaseSDKCallBack* callback) : callback_(callback) {}

    void CallBack(int retCode, const char* extra, const char* header, const char* body) override {
        // Lifts the exemption for the library's handler alone; it returns when the handler ends,
        // by an exception too.
        alloc::Counted library;
        callback_->CallBack(retCode, extra, header, body);
    }

private:
    BaseSDKCallBack* callback_;
};

}  // namespace

// Exempts the kit's own work but routes the response through LibrarySide, so one call switches
// from exempt to counted and back.
int WrapSendRequest(const char* header, const char* body, BaseSDKCallBack* callback) {
    alloc::Exempt kit;
    LibrarySide library(callback);
    // A null callback is passed on as null. Handing over the adapter instead would have the kit
    // call it, and it would then call through a null callback_.
    return RealSendRequest(header, body, callback != nullptr ? &library : nullptr);
}

// As in the wrappers below, the guard lasts until the real function has returned, and ends on an
// exception as well.
int WrapGetClientId(char* buffer, int size) {
    alloc::Exempt kit;
    return RealGetClientId(buffer, size);
}

int WrapBaseSDKInitWithSerStatus() {
    alloc::Exempt kit;
    return RealBaseSDKInitWithSerStatus();
}

int WrapBaseSDKUnInit() {
    alloc::Exempt kit;
    return RealBaseSDKUnInit();
}

// The receiver goes through without an adapter, so this wrapper does not switch calls made to it
// back to counting.
int WrapRegistBroadcastCallBack(BaseSDKBroadcastCallBack* callback) {
    alloc::Exempt kit;
    return RealRegistBroadcastCallBack(callback);
}

void WrapInitQvsLog(int first, int second) {
    alloc::Exempt kit;
    RealInitQvsLog(first, second);
}

// The texts arrive built by the library; moving them on allocates nothing.
void WrapLogI(std::string tag, std::string message) {
    alloc::Exempt kit;
    RealLogI(std::move(tag), std::move(message));
}

void WrapLogW(std::string tag, std::string message) {
    alloc::Exempt kit;
    RealLogW(std::move(tag), std::move(message));
}

void WrapLogE(std::string tag, std::string message) {
    alloc::Exempt kit;
    RealLogE(std::move(tag), std::move(message));
}
