#pragma once

#include <memory>
#include <optional>
#include <string>

class QWidget;

namespace ovrik {

// Where a settings backup goes to or comes from, as the user picks it. Both ask modally and
// offer JSON files only; nullopt when the user cancels.
class BackupFileDialogs {
public:
    virtual ~BackupFileDialogs() = default;
    // Proposes `suggestedName` in the home folder.
    virtual std::optional<std::string> exportPath(QWidget* parent, const std::string& suggestedName) = 0;
    virtual std::optional<std::string> importPath(QWidget* parent) = 0;
};

// The toolkit's file dialogs.
std::shared_ptr<BackupFileDialogs> makeBackupFileDialogs();

} // namespace ovrik
