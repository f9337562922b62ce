#pragma once

// Steps: one operation on one port.
//
// A step is a plain value record naming the port it runs on:
//
//   struct PutInPlace {
//       static constexpr std::string_view kTraceName = "PutInPlace";
//       using Target = Today;               // the port interface
//       std::string session;
//       PlaceID place;
//       bool operator==(const PutInPlace&) const = default;
//       StepResult run(Today& today) const noexcept;  // ports never throw
//       Json toJson() const;
//       static Result<PutInPlace> fromJson(const Json&);
//   };
//
// and travels through the engine as an immutable `AnyStep` handle.

#include <memory>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <utility>

#include "Core/Results.h"
#include "Core/TraceName.h"
#include "Kernel/Json.h"

namespace brindlecove {

class Ledger;

class Step {
public:
    virtual ~Step() = default;
    virtual std::string_view traceName() const = 0;
    virtual Json toJson() const = 0;
    virtual bool same(const Step& other) const = 0;
    virtual std::type_index type() const = 0;
    // Identity of the port type the step runs on.
    virtual std::type_index targetType() const = 0;
    // True when the step's target is the ledger itself.
    virtual bool changesRecord() const = 0;
    // Runs on the object registered for targetType(); the caller guarantees the type.
    virtual StepResult runOn(void* target) const = 0;
    virtual const void* address() const = 0;
};

namespace detail {
template <class T>
class StepModel final : public Step {
public:
    using Target = typename T::Target;
    explicit StepModel(T value) : value_(std::move(value)) {}
    std::string_view traceName() const override { return traceNameOf<T>(); }
    Json toJson() const override { return encodeJson(value_); }
    bool same(const Step& other) const override {
        auto* o = dynamic_cast<const StepModel*>(&other);
        return o && o->value_ == value_;
    }
    std::type_index type() const override { return typeid(T); }
    std::type_index targetType() const override { return typeid(Target); }
    bool changesRecord() const override { return std::is_same_v<Target, Ledger>; }
    StepResult runOn(void* target) const override { return value_.run(*static_cast<Target*>(target)); }
    const void* address() const override { return &value_; }

private:
    T value_;
};
}  // namespace detail

// An immutable, cheaply copied handle to any step.
class AnyStep {
public:
    AnyStep() = default;
    template <class T, class = std::enable_if_t<!std::is_same_v<std::decay_t<T>, AnyStep>>>
    AnyStep(T value)  // NOLINT(implicit): any step record converts
        : p_(std::make_shared<detail::StepModel<std::decay_t<T>>>(std::move(value))) {}

    explicit operator bool() const noexcept { return p_ != nullptr; }

    std::string_view traceName() const { return p_->traceName(); }
    Json toJson() const { return p_->toJson(); }
    std::type_index type() const { return p_->type(); }
    std::type_index targetType() const { return p_->targetType(); }
    bool changesRecord() const { return p_->changesRecord(); }
    StepResult runOn(void* target) const { return p_->runOn(target); }

    // Same step type and equal fields.
    bool same(const AnyStep& o) const {
        if (!p_ || !o.p_) return p_ == o.p_;
        return p_ == o.p_ || p_->same(*o.p_);
    }
    bool operator==(const AnyStep& o) const { return same(o); }

    template <class T>
    bool is() const noexcept {
        return p_ && p_->type() == std::type_index(typeid(T));
    }
    template <class T>
    const T& as() const {
        return *static_cast<const T*>(p_->address());
    }
    template <class T>
    const T* get() const noexcept {
        return is<T>() ? static_cast<const T*>(p_->address()) : nullptr;
    }

private:
    std::shared_ptr<const Step> p_;
};

}  // namespace brindlecove
