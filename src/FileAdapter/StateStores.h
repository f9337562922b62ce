#pragma once

// The store objects on single state files. Each `load()` reads its file afresh
// and answers the value's default when the file is missing or unreadable; each
// `save()` replaces the file atomically.

#include <filesystem>

#include "ClosedFeature/ClosedPorts.h"
#include "FileAdapter/JsonFile.h"
#include "Kernel/Escaped.h"
#include "NamesFeature/NamesPorts.h"
#include "PlacesFeature/PlacesPorts.h"
#include "ProjectsFeature/ProjectsPorts.h"
#include "SessionsFeature/SessionsPorts.h"
#include "WindowFeature/WindowSettings.h"

namespace brindlecove {

// A feature's store port implemented on one file holding its value type.
template <class Port, class T>
class FileStore final : public Port {
public:
    explicit FileStore(std::filesystem::path url, T fallback = T{})
        : store_(std::move(url), std::move(fallback)) {}

    T load() noexcept override {
        try {
            return store_.load();
        } catch (...) {
            BC_ESCAPED();
            return T{};
        }
    }
    void save(const T& value) noexcept override {
        try {
            store_.save(value);
        } catch (...) {
            BC_ESCAPED();
        }
    }

    const JSONFile<T>& file() const noexcept { return store_.file(); }

private:
    SingleFileStore<T> store_;
};

// root/names.json: session id to custom name.
using NamesFile = FileStore<NameStore, NameMap>;
// state/window.json: the HUD panel's settings.
using WindowSettingsFile = FileStore<WindowSettingsStore, WindowSettings>;

// The older layout's files: only the migration and the ledger merge read them
// (and the migration writes the first two).
// state/sessions.json: the sessions state.
using SessionsStateFile = FileStore<SessionsStateStore, SessionsState>;
// state/closed.json: the closed marks.
using ClosedStateFile = FileStore<ClosedStateStore, ClosedState>;
// state/places.json: the places' members.
using PlacesFile = FileStore<PlacesStateStore, PlacesState>;
// root/projects.json: the list of projects.
using ProjectsFile = FileStore<ProjectStore, ProjectList>;

}  // namespace brindlecove
