/*
 * Finds out over a local socket whether another copy runs, and answers the same question for later
 * copies. The asking side connects, writes one text line and blocks for short, bounded waits. The
 * listening side works from the event loop, reading each connection line by line. Listening starts
 * only inside runningCopies, so that call has to come before this copy can be found.
 */
#include "AppShell/LocalInstance.h"

#include <QDir>
#include <QLocalSocket>
#include <unistd.h>

#include "Kernel/Folders.h"

namespace brindlecove {

namespace {
constexpr int kWaitMs = 500;
constexpr qint64 kLineLimit = 64;
}  // namespace

QString LocalInstance::standardName() {
    if (const auto runtime = folders::runtime()) {
        const QDir folder(QString::fromLocal8Bit(runtime->c_str()));
        if (folder.exists()) return folder.filePath("app.brindlecoveapp.instance");
    }
    return QStringLiteral("app.brindlecoveapp.instance-%1").arg(::getuid());
}

LocalInstance::LocalInstance(QString name) : name_(std::move(name)) {
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&server_, &QLocalServer::newConnection, this, [this] { accept(); });
}

LocalInstance::~LocalInstance() { server_.close(); }

std::optional<std::int32_t> LocalInstance::ask() {
    QLocalSocket socket;
    socket.connectToServer(name_);
    if (!socket.waitForConnected(kWaitMs)) return std::nullopt;
    socket.write("pid?\n");
    socket.waitForBytesWritten(kWaitMs);
    // The reply may come in pieces: this waits for a whole line or 64 bytes, and gives up when 500
    // ms pass with nothing new.
    while (!socket.canReadLine() && socket.bytesAvailable() < kLineLimit)
        if (!socket.waitForReadyRead(kWaitMs)) break;
    const QByteArray line = socket.readLine(kLineLimit).trimmed();
    socket.disconnectFromServer();
    bool ok = false;
    // "pid 4321" gives 4321; "pid x" leaves ok false and so ends as -1.
    const int pid = line.startsWith("pid ") ? line.mid(4).toInt(&ok) : 0;
    // A copy that answers but gives no usable id still counts as running.
    return ok && pid > 0 && pid != ::getpid() ? pid : -1;
}

std::vector<std::int32_t> LocalInstance::runningCopies() {
    const std::int32_t me = ::getpid();
    // Asking while listening would reach this copy's own socket, which cannot answer while ask
    // blocks the event loop, and would report a second copy that does not exist.
    if (server_.isListening()) return {me};
    if (auto other = ask()) return {*other, me};
    // Nobody answers: a socket left by a copy that crashed is cleared, then this copy listens.
    QLocalServer::removeServer(name_);
    if (server_.listen(name_)) return {me};
    if (auto other = ask()) return {*other, me};  // another copy won the race
    return {me};
}

bool LocalInstance::postReveal() {
    QLocalSocket socket;
    socket.connectToServer(name_);
    if (!socket.waitForConnected(kWaitMs)) return false;
    socket.write("reveal\n");
    socket.waitForBytesWritten(kWaitMs);
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState) socket.waitForDisconnected(kWaitMs);
    // True means the connection was made, not that the other copy has acted on the line.
    return true;
}

void LocalInstance::accept() {
    while (QLocalSocket* socket = server_.nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            // One signal can cover several lines; an unfinished line stays buffered until more
            // arrives.
            while (socket->canReadLine()) {
                const QByteArray line = socket->readLine(kLineLimit).trimmed();
                if (line == "pid?") {
                    socket->write(QByteArray("pid ") + QByteArray::number(::getpid()) + "\n");
                    socket->flush();
                } else if (line == "reveal" && onReveal) {
                    onReveal();
                }
            }
            // Anything that is not a short line is not ours: drop it.
            if (socket->bytesAvailable() > kLineLimit) socket->abort();
        });
    }
}

}  // namespace brindlecove
