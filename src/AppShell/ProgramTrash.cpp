/*
 * Moves the running program's executable and its resources folder to the Trash as one step that
 * can be taken back. `move` asks `allowed` first, so an empty path, or a pair the setup's rule
 * refuses, moves nothing. The folder goes first and its place in the Trash is remembered; if the
 * executable cannot follow, the folder is put back.
 */
#include "AppShell/ProgramTrash.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <system_error>

#include "Brindlecove/Setup.h"
#include "SessionLogFeature/LogBuilder.h"

namespace brindlecove::ProgramTrash {

namespace {

QString text(const std::filesystem::path& path) { return QString::fromStdString(path.string()); }

// Puts a moved entry back and drops its record in the Trash's info folder.
void putBack(const QString& inTrash, const QString& original) {
    QFileInfo moved(inTrash);
    QDir().rename(inTrash, original);
    // The record is found by the entry's name in the Trash, which can differ from the original
    // after a name clash: files/app.2 belongs to info/app.2.trashinfo.
    QDir trash = moved.dir();  // <trash>/files
    trash.cdUp();
    QFile::remove(trash.filePath("info/" + moved.fileName() + ".trashinfo"));
}

}  // namespace

std::filesystem::path executable() {
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    // A link that cannot be read gives an empty path, which `allowed` refuses.
    return ec ? std::filesystem::path() : exe;
}

std::filesystem::path resources() { return LogBuilder::resourcesFolder(); }

bool allowed(const std::filesystem::path& executable, const std::filesystem::path& resources) {
    return !executable.empty() && !resources.empty() && Setup::trashable(executable, resources);
}

bool move(const std::filesystem::path& executable, const std::filesystem::path& resources) {
    if (!allowed(executable, resources)) return false;
    std::error_code ec;
    const QString folder = text(std::filesystem::canonical(resources, ec));
    const QString program = text(std::filesystem::canonical(executable, ec));
    if (ec) return false;
    QString folderInTrash;
    if (!QFile::moveToTrash(folder, &folderInTrash)) return false;
    if (!QFile::moveToTrash(program)) {
        putBack(folderInTrash, folder);
        return false;
    }
    return true;
}

}  // namespace brindlecove::ProgramTrash
