/*
 * Exposes the painted rows to assistive technologies through the toolkit's accessibility
 * interfaces. A factory, installed once, gives each PaletteList a list interface. Its children are
 * row interfaces, created on first request and registered with the toolkit under their index; the
 * list interface deletes them when it is destroyed. Each row reads its name, rectangle and
 * selected state from the list and model only when asked, so it follows the current items. A row
 * reports itself invalid once the list is gone or its index passes the item count.
 */
#include "ui/palette/PaletteListAccessible.h"

#include "ui/palette/PaletteList.h"

#include <QAccessibleWidget>
#include <QPointer>
#include <map>

namespace ovrik {

namespace {

class RowAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    RowAccessible(PaletteList* list, int index) : list_(list), index_(index) {}

    bool isValid() const override {
        // The guarded pointer becomes null once the list is destroyed. An index at or past the
        // current item count, e.g. after filtering shrinks the list, also makes the row invalid.
        return list_ && static_cast<size_t>(index_) < list_->model()->items().size();
    }
    // The row has no QObject because it exists only as painted pixels.
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return list_ ? list_->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override {
        return QAccessible::queryAccessibleInterface(list_.data());
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    void setText(QAccessible::Text, const QString&) override {}
    QAccessible::Role role() const override { return QAccessible::Button; }

    QString text(QAccessible::Text t) const override {
        if (t != QAccessible::Name || !isValid())
            return {};
        return list_->accessibleLabel(index_);
    }
    QRect rect() const override {
        if (!isValid())
            return {};
        // The content rectangle is shifted by the scroll offset into viewport coordinates, then
        // mapped to the screen.
        QRect r = list_->rowRect(index_).translated(0, -list_->verticalScrollBarValue());
        return QRect(list_->viewport()->mapToGlobal(r.topLeft()), r.size());
    }
    QAccessible::State state() const override {
        QAccessible::State s;
        s.selectable = true;
        s.selected = isValid() && list_->model()->selection() == index_;
        return s;
    }
    // Only the action interface is offered, and this same object implements it.
    void* interface_cast(QAccessible::InterfaceType type) override {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this)
                                                    : nullptr;
    }
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& name) override {
        // A press picks the row through the list, which calls the same callback a click uses.
        if (name == pressAction() && isValid())
            list_->pick(index_);
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    QPointer<PaletteList> list_;
    int index_;
};

class ListAccessible : public QAccessibleWidget {
public:
    explicit ListAccessible(PaletteList* list) : QAccessibleWidget(list, QAccessible::List) {}
    ~ListAccessible() override {
        for (auto& [index, id] : rows_)
            QAccessible::deleteAccessibleInterface(id);
    }
    PaletteList* list() const { return static_cast<PaletteList*>(widget()); }
    int childCount() const override { return static_cast<int>(list()->model()->items().size()); }
    // Row interfaces are cached per index, so repeated queries return the same registered one;
    // rows_ is mutable because child() is const.
    QAccessibleInterface* child(int index) const override {
        if (index < 0 || index >= childCount())
            return nullptr;
        auto it = rows_.find(index);
        if (it == rows_.end())
            it = rows_
                     .emplace(index,
                              QAccessible::registerAccessibleInterface(new RowAccessible(list(), index)))
                     .first;
        return QAccessible::accessibleInterface(it->second);
    }
    // Only rows that have already been created can be found.
    int indexOfChild(const QAccessibleInterface* child) const override {
        for (const auto& [index, id] : rows_)
            if (QAccessible::accessibleInterface(id) == child)
                return index;
        return -1;
    }

private:
    mutable std::map<int, QAccessible::Id> rows_;
};

QAccessibleInterface* factory(const QString&, QObject* object) {
    // The toolkit calls this for each object it describes; returning null for anything but a
    // PaletteList leaves those objects to other factories and the defaults.
    if (auto* list = dynamic_cast<PaletteList*>(object))
        return new ListAccessible(list);
    return nullptr;
}

} // namespace

void installPaletteListAccessibility() {
    // A function-local static runs the installation on the first call only.
    static const bool installed = [] {
        QAccessible::installFactory(factory);
        return true;
    }();
    (void)installed;
}

} // namespace ovrik
