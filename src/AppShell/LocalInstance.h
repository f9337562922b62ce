#pragma once

// One running copy per user, through a local socket: the first copy listens
// under a per-user name; a later copy finds it, learns its process id, and can
// ask it to show itself ("reveal"). Stands in for the platform's list of
// running applications and its distributed notifications. Only the exact
// line "reveal" is acted on; the socket is reachable by this user alone.
//
//   LocalInstance instance;
//   instance.onReveal = [&] { delegate.reveal(); };
//   auto copies = instance.runningCopies();   // {other, me} or {me}
//   if (copies.size() > 1) instance.postReveal();

#include <QLocalServer>
#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace brindlecove {

class LocalInstance : public QObject {
    Q_OBJECT
public:
    // The per-user name: in $XDG_RUNTIME_DIR when it is an absolute folder, else by user id.
    static QString standardName();

    explicit LocalInstance(QString name = standardName());
    ~LocalInstance() override;

    // The process ids of the running copies: the other copy's first when one
    // answers, then this process's. With none answering, this copy starts listening.
    std::vector<std::int32_t> runningCopies();
    // Asks the other copy to show itself; false when none answers on the socket.
    bool postReveal();
    // Whether this copy is the one listening.
    bool listening() const { return server_.isListening(); }

    // Called on the main thread when a later copy asks this one to show itself.
    std::function<void()> onReveal;

private:
    std::optional<std::int32_t> ask();
    void accept();

    QString name_;
    QLocalServer server_;
};

}  // namespace brindlecove
