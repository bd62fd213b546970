#pragma once
// An owned COM interface pointer, released when it goes: for the calls on Task Scheduler
// and on the Volume Shadow Copy Service.

#include <utility>

namespace vellmorn::platform {

template <class Interface>
class ComPointer {
public:
    ComPointer() = default;
    ~ComPointer() {
        if (pointer_ != nullptr) pointer_->Release();
    }
    ComPointer(ComPointer&& other) noexcept : pointer_(std::exchange(other.pointer_, nullptr)) {}
    ComPointer& operator=(ComPointer&&) = delete;
    Interface* operator->() const { return pointer_; }
    Interface& operator*() const { return *pointer_; }
    Interface* get() const { return pointer_; }
    // Where a call puts the pointer it gives: only ever of an empty holder.
    Interface** receive() { return &pointer_; }
    void** receive_any() { return reinterpret_cast<void**>(&pointer_); }

private:
    Interface* pointer_ = nullptr;
};

}  // namespace vellmorn::platform
