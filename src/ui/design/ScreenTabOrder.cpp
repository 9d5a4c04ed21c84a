#include "ui/design/ScreenTabOrder.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QScrollArea>
#include <QWidget>

#include <algorithm>
#include <map>

namespace ovrik {

namespace {

bool isStop(const QWidget* w, const QWidget* root) {
    if (w->isWindow() || !w->isVisibleTo(root) || !w->isEnabled() || w->focusProxy() ||
        (w->focusPolicy() & Qt::TabFocus) != Qt::TabFocus)
        return false;
    // Not inside a window of its own (a sheet or a menu made a child of the view).
    for (const QWidget* p = w->parentWidget(); p && p != root; p = p->parentWidget())
        if (p->isWindow())
            return false;
    return true;
}

// The outermost scroll view between `space` and `w`, `w` itself included; null if none.
QAbstractScrollArea* outermostPage(QWidget* w, const QWidget* space) {
    QAbstractScrollArea* found = nullptr;
    for (QWidget* p = w; p && p != space; p = p->parentWidget())
        if (auto* page = qobject_cast<QAbstractScrollArea*>(p))
            found = page;
    return found;
}

struct Unit {
    QWidget* widget; // a stop, or a scroll view holding stops
    QRect rect;      // in the space's coordinates
};

void order(QWidget* space, const std::vector<QWidget*>& stops, std::vector<QWidget*>& out) {
    // Each stop belongs to the outermost scroll view inside this space that holds it, or stands
    // by itself.
    std::vector<Unit> units;
    std::map<QWidget*, std::vector<QWidget*>> inside;
    for (QWidget* stop : stops) {
        QAbstractScrollArea* page = outermostPage(stop, space);
        QWidget* unit = page ? static_cast<QWidget*>(page) : stop;
        auto [at, added] = inside.try_emplace(unit);
        if (added)
            units.push_back({unit, QRect(unit->mapTo(space, QPoint(0, 0)), unit->size())});
        if (stop != unit)
            at->second.push_back(stop);
    }
    std::stable_sort(units.begin(), units.end(), [](const Unit& a, const Unit& b) {
        return a.rect.top() != b.rect.top() ? a.rect.top() < b.rect.top() : a.rect.left() < b.rect.left();
    });
    // Rows: a unit joins the row begun above it when each one's middle lies within the other.
    auto sameRow = [](const QRect& a, const QRect& b) {
        const int ca = a.center().y(), cb = b.center().y();
        return ca >= b.top() && ca <= b.bottom() && cb >= a.top() && cb <= a.bottom();
    };
    for (size_t begin = 0; begin < units.size();) {
        size_t end = begin + 1;
        while (end < units.size() && sameRow(units[begin].rect, units[end].rect))
            ++end;
        std::stable_sort(units.begin() + static_cast<std::ptrdiff_t>(begin),
                         units.begin() + static_cast<std::ptrdiff_t>(end),
                         [](const Unit& a, const Unit& b) { return a.rect.left() < b.rect.left(); });
        begin = end;
    }
    for (const Unit& unit : units) {
        if (std::find(stops.begin(), stops.end(), unit.widget) != stops.end())
            out.push_back(unit.widget);
        auto* page = qobject_cast<QAbstractScrollArea*>(unit.widget);
        if (page && !inside[unit.widget].empty())
            order(page->viewport(), inside[unit.widget], out);
    }
}

} // namespace

std::vector<QWidget*> tabStopsInScreenOrder(QWidget* root) {
    std::vector<QWidget*> stops;
    for (QWidget* w : root->findChildren<QWidget*>())
        if (isStop(w, root))
            stops.push_back(w);
    std::vector<QWidget*> out;
    order(root, stops, out);
    return out;
}

bool focusNextOf(const std::vector<QWidget*>& stops, bool next) {
    QWidget* focus = QApplication::focusWidget();
    const auto at = std::find(stops.begin(), stops.end(), focus);
    if (at == stops.end() || stops.empty())
        return false;
    const auto n = static_cast<std::ptrdiff_t>(stops.size());
    const std::ptrdiff_t i = at - stops.begin();
    QWidget* target = stops[static_cast<size_t>(((next ? i + 1 : i - 1) % n + n) % n)];
    target->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    // A page shows the stop the focus came to, however the focus came into it.
    for (QWidget* p = target->parentWidget(); p; p = p->parentWidget())
        if (auto* page = qobject_cast<QScrollArea*>(p))
            page->ensureWidgetVisible(target);
    return true;
}

} // namespace ovrik
