#pragma once

#include <filesystem>

#include "StorageSubsystem/JsonFile.h"
#include "WindowFeature/WindowSettings.h"

namespace brindlecove {

// The window settings on state/window.json; the defaults when the file is
// missing or unreadable.
class WindowSettingsFile final : public WindowSettingsStore {
public:
    explicit WindowSettingsFile(std::filesystem::path url) : store_(std::move(url), WindowSettings{}) {}

    WindowSettings load() noexcept override { return store_.load(); }
    void save(const WindowSettings& settings) noexcept override { store_.save(settings); }

    const JSONFile<WindowSettings>& file() const noexcept { return store_.file(); }

private:
    SingleFileStore<WindowSettings> store_;
};

}  // namespace brindlecove
