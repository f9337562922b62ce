#pragma once

// Small trigger records for engine tests, shaped like the catalogue's own.

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "Core/Subsystem.h"
#include "Kernel/Json.h"
#include "Kernel/PlaceID.h"

namespace brindlecove::testing {

// Same fields as the catalogue's move of a session into a place.
struct MoveSession {
    static constexpr std::string_view kTraceName = "MoveSession";
    using Source = From::Window;
    std::string session;
    PlaceID to;
    bool operator==(const MoveSession&) const = default;
    Json toJson() const { return ObjectWriter().put("session", session).put("to", to).done(); }
    static Result<MoveSession> fromJson(const Json& j) {
        ObjectReader r(j);
        MoveSession m{r.req<std::string>("session"), r.req<PlaceID>("to")};
        return r.finish(std::move(m));
    }
};

// Same fields as the catalogue's change of a project's folder.
struct SetProjectFolder {
    static constexpr std::string_view kTraceName = "SetProjectFolder";
    using Source = From::Window;
    std::string project;
    std::optional<std::string> folder;
    bool operator==(const SetProjectFolder&) const = default;
    Json toJson() const { return ObjectWriter().put("project", project).put("folder", folder).done(); }
    static Result<SetProjectFolder> fromJson(const Json& j) {
        ObjectReader r(j);
        SetProjectFolder s{r.req<std::string>("project"), r.opt<std::string>("folder")};
        return r.finish(std::move(s));
    }
};

// A trigger without fields.
struct Ping {
    static constexpr std::string_view kTraceName = "Ping";
    using Source = From::Clock;
    bool operator==(const Ping&) const = default;
    Json toJson() const { return Json::object(); }
    static Result<Ping> fromJson(const Json& j) {
        if (!j.is_object()) return Error{"expected an object"};
        return Ping{};
    }
};

// A trigger whose coding fails.
struct Unwritable {
    static constexpr std::string_view kTraceName = "Unwritable";
    using Source = From::Runtime;
    bool operator==(const Unwritable&) const = default;
    Json toJson() const { throw std::runtime_error("cannot be written"); }
    static Result<Unwritable> fromJson(const Json&) { return Error{"cannot be read"}; }
};

}  // namespace brindlecove::testing
