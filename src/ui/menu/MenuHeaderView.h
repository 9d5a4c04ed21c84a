#pragma once

#include <QString>
#include <QWidget>

namespace ovrik {

// The status menu's first row: the brand tile (orange while the permission is missing), the
// product name, the state line and the version.
class MenuHeaderView : public QWidget {
public:
    MenuHeaderView(bool isActive, int shortcutCount, const QString& version, QWidget* parent = nullptr);
    QString statusText() const { return status_; }
    QSize sizeHint() const override;

private:
    QString status_;
};

} // namespace ovrik
