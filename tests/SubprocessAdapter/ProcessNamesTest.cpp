#include "SubprocessAdapter/ProcessNames.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "support/ScratchFolder.h"

namespace brindlecove {
namespace {

namespace fs = std::filesystem;
using Names = std::set<std::string>;

struct FakeProc {
    testing::ScratchFolder root;
    void process(const std::string& entry, const std::string& comm) {
        fs::create_directories(root / entry);
        std::ofstream(root / entry / "comm") << comm << "\n";
    }
    void gone(const std::string& entry) { fs::remove_all(root / entry); }
};

TEST(ProcessNames, OneProcessAndEveryProcessReadAfresh) {
    FakeProc proc;
    proc.process("12", "System Events");
    proc.process("345", "averyveryverylo");  // the kernel's 15 bytes of a longer name
    proc.process("self", "Terminal");        // not a process id
    proc.process("077", "ghostty");          // nor is this
    proc.process("9", "");                   // no name
    EXPECT_EQ(ProcessNames::readAll(proc.root.str()), (Names{"System Events", "averyveryverylo"}));
    EXPECT_TRUE(ProcessNames::readAll((proc.root / "missing").string()).empty());
    EXPECT_EQ(processName(12, proc.root.str()), "System Events");
    EXPECT_EQ(processName(9, proc.root.str()), std::nullopt);
    EXPECT_EQ(processName(13, proc.root.str()), std::nullopt);
    EXPECT_EQ(processName(0, proc.root.str()), std::nullopt);
    // The real table: this test runs under its own name.
    std::ifstream self("/proc/self/comm");
    std::string own;
    std::getline(self, own);
    EXPECT_EQ(processName(::getpid()), own);
    EXPECT_TRUE(ProcessNames::readAll().count(own));
}

// Names are kept between listings, and read again where a kept one may have gone stale: at
// the listing after a process was first seen, and all of them once the last full reading is
// old. A process that exec'd into another name is found by one or the other.
TEST(ProcessNames, KeptNamesAreReadAgainWhereAnExecCouldHaveChangedThem) {
    FakeProc proc;
    ProcessNames names(proc.root.str(), 60);
    proc.process("100", "bash");
    proc.process("200", "sleep");
    EXPECT_EQ(names.list(0), (Names{"bash", "sleep"}));

    // A fork caught before its exec: read again at the next listing.
    proc.process("300", "bash");
    EXPECT_EQ(names.list(3), (Names{"bash", "sleep"}));
    proc.process("300", "ghostty");
    EXPECT_EQ(names.list(6), (Names{"bash", "sleep", "ghostty"}));

    // An exec long after: kept until the full reading is due.
    proc.process("100", "code");
    EXPECT_EQ(names.list(9), (Names{"bash", "sleep", "ghostty"}));
    EXPECT_EQ(names.list(59), (Names{"bash", "sleep", "ghostty"}));
    EXPECT_EQ(names.list(60), (Names{"code", "sleep", "ghostty"}));

    // Gone from the table: forgotten; a new process under a reused id is read.
    proc.gone("200");
    EXPECT_EQ(names.list(63), (Names{"code", "ghostty"}));
    proc.process("200", "iTerm2");
    EXPECT_EQ(names.list(66), (Names{"code", "ghostty", "iTerm2"}));

    // A name that could not be read is tried again at the next listing.
    fs::create_directories(proc.root / "400");
    EXPECT_EQ(names.list(69), (Names{"code", "ghostty", "iTerm2"}));
    proc.process("400", "Terminal");
    EXPECT_EQ(names.list(72), (Names{"code", "ghostty", "iTerm2", "Terminal"}));
}

}  // namespace
}  // namespace brindlecove
