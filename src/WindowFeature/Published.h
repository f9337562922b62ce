#pragma once

// A property of an observable model. Every assignment first announces the
// change of the whole model (its `willChange`), then hands the new value to
// the property's own subscribers, and only then stores it, whether or not the
// value differs. Models that compare first say so where they assign.

#include <utility>

#include "Kernel/Signal.h"

namespace brindlecove {

template <class T>
class Published {
public:
    Published(WillChange& owner, T initial) : owner_(owner), value_(std::move(initial)) {}
    Published(const Published&) = delete;
    Published& operator=(const Published&) = delete;

    const T& get() const noexcept { return value_; }
    const T& operator*() const noexcept { return value_; }
    const T* operator->() const noexcept { return &value_; }

    void set(T value) {
        owner_.emit();
        willSet_.emit(value);
        value_ = std::move(value);
    }

    // Called with the new value before each assignment.
    Signal<const T&>& publisher() noexcept { return willSet_; }

private:
    WillChange& owner_;
    Signal<const T&> willSet_;
    T value_;
};

}  // namespace brindlecove
