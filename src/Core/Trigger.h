#pragma once

// Triggers: requests from the HUD, observations of the session runtime, clock ticks.
//
// A trigger is a plain value record:
//
//   struct MoveSession {
//       static constexpr std::string_view kTraceName = "MoveSession";
//       using Source = From::Window;
//       std::string session;
//       PlaceID to;
//       bool operator==(const MoveSession&) const = default;
//       Json toJson() const;
//       static Result<MoveSession> fromJson(const Json&);
//   };
//
// and travels through the engine as an immutable `AnyTrigger` handle.

#include <concepts>
#include <memory>
#include <string_view>
#include <typeindex>
#include <utility>

#include "Core/Subsystem.h"
#include "Core/TraceName.h"
#include "Kernel/Json.h"

namespace brindlecove {

// What a plain trigger record provides: a trace name, a source and equality.
// (Its JSON coding is checked where it is used, through `JsonCodec`.)
template <class T>
concept TriggerRecord = (requires { T::kTraceName; } || requires { T::traceName(); }) &&
                        requires(const T& t) {
                            typename T::Source;
                            { T::Source::name } -> std::convertible_to<SubsystemName>;
                            { t == t } -> std::convertible_to<bool>;
                        };

// The interface every trigger has once held as `AnyTrigger`.
class Trigger {
public:
    virtual ~Trigger() = default;
    virtual std::string_view traceName() const = 0;
    virtual SubsystemName source() const = 0;
    virtual Json toJson() const = 0;
    virtual bool equals(const Trigger& other) const = 0;
    virtual std::type_index type() const = 0;
    virtual const void* address() const = 0;
};

namespace detail {
template <class T>
class TriggerModel final : public Trigger {
public:
    explicit TriggerModel(T value) : value_(std::move(value)) {}
    std::string_view traceName() const override { return traceNameOf<T>(); }
    SubsystemName source() const override { return T::Source::name; }
    Json toJson() const override { return encodeJson(value_); }
    bool equals(const Trigger& other) const override {
        auto* o = dynamic_cast<const TriggerModel*>(&other);
        return o && o->value_ == value_;
    }
    std::type_index type() const override { return typeid(T); }
    const void* address() const override { return &value_; }
    const T& value() const { return value_; }

private:
    T value_;
};
}  // namespace detail

// An immutable, cheaply copied handle to any trigger.
class AnyTrigger {
public:
    AnyTrigger() = default;
    template <class T, class = std::enable_if_t<!std::is_same_v<std::decay_t<T>, AnyTrigger>>>
    AnyTrigger(T value)  // NOLINT(implicit): any trigger record converts
        : p_(std::make_shared<detail::TriggerModel<std::decay_t<T>>>(std::move(value))) {}

    explicit operator bool() const noexcept { return p_ != nullptr; }

    std::string_view traceName() const { return p_->traceName(); }
    SubsystemName source() const { return p_->source(); }
    Json toJson() const { return p_->toJson(); }
    std::type_index type() const { return p_->type(); }

    template <class T>
    bool is() const noexcept {
        return p_ && p_->type() == std::type_index(typeid(T));
    }
    // The record itself; only after `is<T>()`.
    template <class T>
    const T& as() const {
        return *static_cast<const T*>(p_->address());
    }
    template <class T>
    const T* get() const noexcept {
        return is<T>() ? static_cast<const T*>(p_->address()) : nullptr;
    }

    bool operator==(const AnyTrigger& o) const {
        if (!p_ || !o.p_) return p_ == o.p_;
        return p_ == o.p_ || p_->equals(*o.p_);
    }

private:
    std::shared_ptr<const Trigger> p_;
};

}  // namespace brindlecove
