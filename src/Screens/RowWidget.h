#pragma once

// What the list inserts for a session, live or dormant, in Qt. Other pieces
// hook into a row through it: `setMenuProvider` fills its context menu (a
// right or Control click), `clickGlow()` is its click recogniser, and `id()`
// names its session. Rows report their frames to the content view, which
// finds them as `RowWidget` descendants.

#include <QWidget>
#include <functional>
#include <string>
#include <vector>

class QMenu;

namespace brindlecove {

class ClickGlow;

class RowWidget : public QWidget {
    Q_OBJECT
public:
    using MenuProvider = std::function<void(QMenu&)>;

    RowWidget(std::string id, QWidget* parent);

    const std::string& id() const noexcept { return id_; }
    ClickGlow& clickGlow() const { return *glow_; }
    void setMenuProvider(MenuProvider provider) { menu_ = std::move(provider); }
    bool hasMenu() const { return static_cast<bool>(menu_); }
    // The context menu as it would open now (empty without a provider).
    void fillMenu(QMenu& menu) const;

protected:
    void setAction(std::function<void()> action);
    void contextMenuEvent(QContextMenuEvent* event) override;
    // Paints the hover tint and the click flash. A repaint of nothing but parts
    // named by `changesByItself` keeps the tint as it was (see ClickGlow::Tint).
    void paintGlow(QPainter& painter, const QPaintEvent& event) const;
    // A child that repaints by itself (a running time, the working dots).
    void changesByItself(const QWidget* part) { ownParts_.push_back(part); }

private:
    std::string id_;
    ClickGlow* glow_;
    std::vector<const QWidget*> ownParts_;
    MenuProvider menu_;
};

}  // namespace brindlecove
