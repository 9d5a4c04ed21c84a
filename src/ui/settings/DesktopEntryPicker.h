#pragma once

#include "platform/InstalledApplications.h"
#include "platform/Workspace.h"

#include <QDialog>

#include <functional>
#include <memory>
#include <vector>

class QLineEdit;
class QListWidget;
class QPushButton;

namespace ovrik {

class AppIconProvider;

// A searchable list of the installed applications (their desktop entries) to pick one from, and
// of the running programs given, those without an entry among them (listed by their name and
// window class). Picking only reads the entry: its program is never started. Up, Down, Page Up
// and Page Down in the search field move the highlight, which Return chooses.
class DesktopEntryPicker : public QDialog {
public:
    DesktopEntryPicker(const platform::InstalledApplications& installed, AppIconProvider* icons,
                       QWidget* parent = nullptr,
                       const std::vector<platform::RunningApplication>& running = {});

    // Receives the chosen entry when the dialog is accepted.
    std::function<void(const platform::InstalledApplication&)> onPick;

    // The entries listed: shown ones, by name.
    const std::vector<platform::InstalledApplication>& entries() const { return entries_; }
    // Shows only the entries whose name or identifier contains `query`.
    void setFilter(const QString& query);
    QStringList visibleNames() const;
    // Selects the first visible entry with this identifier; false when none is visible.
    bool select(const std::string& bundleId);
    QPushButton* chooseButton() const { return choose_; }

    void accept() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Tab follows the sheet as it is read, top to bottom and left to right.
    bool focusNextPrevChild(bool next) override;

private:
    std::vector<platform::InstalledApplication> entries_;
    QLineEdit* search_;
    QListWidget* list_;
    QPushButton* choose_;
};

} // namespace ovrik
