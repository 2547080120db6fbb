// The pattern behind each source that tests can replace (the CPUID source, the processor set):
// the system's own object unless another has been put in place.
#pragma once

#include <atomic>

template <class T> class TReplaceable {
public:
    constexpr explicit TReplaceable(T& System) : FSystem(System) {}

    // The object in use.
    T& Current() const {
        T* current = FCurrent.load();
        return current != nullptr ? *current : FSystem;
    }

    // Puts Next in place (nullptr restores the system's) and returns the one it replaces.
    T* Replace(T* Next) {
        T* previous = FCurrent.exchange(Next);
        return previous != nullptr ? previous : &FSystem;
    }

private:
    T& FSystem;
    std::atomic<T*> FCurrent{nullptr};
};
