/*
 * Exposes the switcher view to assistive technologies as a list whose items are its rows. A
 * factory, installed once per process, gives each SwitcherView a ViewAccessible. That interface
 * creates a RowAccessible per index on first request, registers it, and keeps its id so it is
 * reused and deleted along with the list. Rows hold only a guarded view pointer and an index, so
 * they read their label, bounds and selection live and report invalid once the view is gone or has
 * fewer rows.
 */
#include "ui/switcher/SwitcherAccessibility.h"

#include "ui/switcher/SwitcherView.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPointer>

#include <vector>

namespace ovrik {

namespace {

class RowAccessible : public QAccessibleInterface {
public:
    RowAccessible(SwitcherView* view, int index) : view_(view), index_(index) {}

    // A negative index casts to a huge size_t, so it also counts as invalid.
    bool isValid() const override { return view_ && static_cast<size_t>(index_) < view_->rowCount(); }
    // A row has no QObject of its own; its data lives in the view.
    QObject* object() const override { return nullptr; }
    QAccessibleInterface* parent() const override {
        return view_ ? QAccessible::queryAccessibleInterface(view_) : nullptr;
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text t) const override {
        return t == QAccessible::Name && isValid() ? view_->rowAccessibleLabel(static_cast<size_t>(index_))
                                                   : QString();
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override {
        if (!isValid())
            return {};
        // rowRect is in content coordinates, so the scroll offset is taken off before mapping to
        // global: a row at y 120 with offset 80 sits at view y 40.
        const QRect local =
            view_->rowRect(static_cast<size_t>(index_)).translated(0, -view_->scrollOffset()).toAlignedRect();
        return QRect(view_->mapToGlobal(local.topLeft()), local.size());
    }
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    QAccessible::State state() const override {
        QAccessible::State s;
        if (isValid())
            s.selected = view_->rowIsSelected(static_cast<size_t>(index_));
        return s;
    }

private:
    QPointer<SwitcherView> view_;
    int index_;
};

class ViewAccessible : public QAccessibleWidget {
public:
    explicit ViewAccessible(SwitcherView* view) : QAccessibleWidget(view, QAccessible::List), view_(view) {}
    ~ViewAccessible() override {
        for (auto id : rows_)
            QAccessible::deleteAccessibleInterface(id);
    }

    int childCount() const override { return view_ ? static_cast<int>(view_->rowCount()) : 0; }
    QAccessibleInterface* child(int index) const override {
        if (index < 0 || index >= childCount())
            return nullptr;
        // Fills in every lower index first, so a first request for child 3 registers rows 0 to 3.
        while (rows_.size() <= static_cast<size_t>(index))
            rows_.push_back(QAccessible::registerAccessibleInterface(
                new RowAccessible(view_, static_cast<int>(rows_.size()))));
        return QAccessible::accessibleInterface(rows_[static_cast<size_t>(index)]);
    }
    // Only rows already created can match; anything else is −1.
    int indexOfChild(const QAccessibleInterface* child) const override {
        for (size_t i = 0; i < rows_.size(); ++i)
            if (QAccessible::accessibleInterface(rows_[i]) == child)
                return static_cast<int>(i);
        return -1;
    }

private:
    QPointer<SwitcherView> view_;
    mutable std::vector<QAccessible::Id> rows_;
};

QAccessibleInterface* factory(const QString&, QObject* object) {
    if (auto view = dynamic_cast<SwitcherView*>(object))
        return new ViewAccessible(view);
    return nullptr;
}

} // namespace

void installSwitcherAccessibility() {
    // The static initialiser runs once, so repeated calls install the factory a single time.
    static const bool installed = [] {
        QAccessible::installFactory(factory);
        return true;
    }();
    (void)installed;
}

} // namespace ovrik
