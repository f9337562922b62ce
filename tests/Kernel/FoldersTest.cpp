/*
 * Checks where the program looks for its folders: home, the XDG folders, its own executable and
 * its resources. The lookups read the environment, so each test sets the variables it needs
 * through a scoped guard that restores them at the end. These variables belong to the whole
 * process, so the tests must not run side by side in threads.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "Kernel/Folders.h"

namespace brindlecove {
namespace {

namespace fs = std::filesystem;

// Sets one environment variable for the scope of a test and puts the old value back.
class Variable {
public:
    // A null `value` unsets the variable. The old text is copied first, since setting the variable
    // may invalidate the pointer from `getenv`.
    Variable(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) saved_ = old;
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    ~Variable() {
        if (saved_)
            ::setenv(name_, saved_->c_str(), 1);
        else
            ::unsetenv(name_);
    }

private:
    // Only the pointer is kept, so the name has to outlive the guard; the tests pass literals.
    const char* name_;
    // Empty when the variable was unset, which is restored differently from one set to empty text.
    std::optional<std::string> saved_;
};

TEST(Folders, HomeIsHomeElseThePasswordDatabaseEntry) {
    {
        Variable home("HOME", "/home/ann");
        EXPECT_EQ(folders::home(), fs::path("/home/ann"));
        EXPECT_EQ(folders::hudIn(folders::home()), fs::path("/home/ann/.claude/hud"));
    }
    for (const char* unusable : {static_cast<const char*>(nullptr), ""}) {
        Variable home("HOME", unusable);
        const fs::path found = folders::home();
        EXPECT_TRUE(found.is_absolute()) << found;
        EXPECT_FALSE(found.empty());
    }
}

TEST(Folders, XdgFoldersCountOnlyWhenAbsolute) {
    Variable home("HOME", "/home/ann");
    struct Case {
        const char* value;
        std::optional<fs::path> config, data, runtime;
    };
    // A relative path counts the same as empty or unset: config and data fall back to folders
    // under home, while runtime has no fallback and stays absent.
    const Case cases[] = {
        {"/x/y", fs::path("/x/y"), fs::path("/x/y"), fs::path("/x/y")},
        {"relative/y", std::nullopt, std::nullopt, std::nullopt},
        {"", std::nullopt, std::nullopt, std::nullopt},
        {nullptr, std::nullopt, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        Variable config("XDG_CONFIG_HOME", c.value);
        Variable data("XDG_DATA_HOME", c.value);
        Variable runtime("XDG_RUNTIME_DIR", c.value);
        const std::string what = c.value ? c.value : "(unset)";
        EXPECT_EQ(folders::configHome(), c.config.value_or("/home/ann/.config")) << what;
        EXPECT_EQ(folders::dataHome(), c.data.value_or("/home/ann/.local/share")) << what;
        EXPECT_EQ(folders::runtime(), c.runtime) << what;
    }
}

TEST(Folders, ResourcesLieInShareBesideTheExecutablesFolder) {
    const fs::path exe = folders::executable();
    ASSERT_FALSE(exe.empty());
    EXPECT_TRUE(fs::exists(exe));
    // An executable at /opt/x/bin/tool would give /opt/x/share/brindlecove.
    EXPECT_EQ(folders::resources(), exe.parent_path().parent_path() / "share" / "brindlecove");
}

}  // namespace
}  // namespace brindlecove
