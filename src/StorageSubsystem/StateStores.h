#pragma once

// The stores of the features' single state files, each a `FileStore` on the
// feature's port and value type.

#include "ClosedFeature/ClosedPorts.h"
#include "FileAdapter/FileStore.h"
#include "NamesFeature/NamesPorts.h"
#include "PlacesFeature/PlacesPorts.h"
#include "ProjectsFeature/ProjectsPorts.h"
#include "SessionsFeature/SessionsPorts.h"
#include "WindowFeature/WindowSettings.h"

namespace brindlecove {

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
