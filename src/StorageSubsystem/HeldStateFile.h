#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <utility>

#include "FileAdapter/JsonFile.h"

namespace brindlecove {

// A state file read once and then held in memory: loads cost no file access,
// and the file is written, whole, only when a change makes the state differ.
// A file that could not be read is renamed aside once (see
// `files::keepUnreadable`) when the first write replaces it. A failed write keeps the change in memory; the next
// changing write tries again with the whole state.
template <class T>
class HeldStateFile {
public:
    explicit HeldStateFile(std::filesystem::path url, files::Durability durability = files::Durability::now)
        : file_{std::move(url), durability} {
        auto loaded = file_.read();
        damaged_ = loaded.damaged;
        if (loaded.value) state_ = std::move(*loaded.value);
    }

    // Holds `state` in memory in place of the file's, and writes nothing from now
    // on: each change is kept in memory and told as a save refused for `why`.
    void holdBack(T state, std::string why) {
        state_ = std::move(state);
        heldBack_ = std::move(why);
    }

    const T& state() const noexcept { return state_; }
    const JSONFile<T>& file() const noexcept { return file_; }

    // Makes `next` the state; writes the file only when it differs from the current one.
    void replace(T next) {
        if (next == state_) return;
        state_ = std::move(next);
        if (heldBack_) {
            StateWrites::shared().refused(file_.url, *heldBack_);
            return;
        }
        auto text = stateFileText(JsonCodec<T>::encode(state_));
        if (!text) {
            // A number that is not finite: the old file stays, the change lives in memory,
            // and the save has failed like any other.
            StateWrites::shared().refused(file_.url, kNotFinite);
            return;
        }
        if (damaged_) {
            files::keepUnreadable(file_.url);
            damaged_ = false;
        }
        file_.writeText(*text);
    }

    // Changes one part of the state through `edit` (given a copy), then replaces.
    template <class Edit>
    void change(Edit&& edit) {
        T next = state_;
        edit(next);
        replace(std::move(next));
    }

private:
    JSONFile<T> file_;
    T state_{};
    bool damaged_ = false;
    std::optional<std::string> heldBack_;
};

}  // namespace brindlecove
