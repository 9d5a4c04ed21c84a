/*
 * Implements the backup file pickers with the toolkit's modal file dialogs. Both start in the home
 * folder, filter to JSON, and share one routine that turns a cancel into an empty result.
 */
#include "ui/settings/BackupFileDialogs.h"

#include <QDir>
#include <QFileDialog>

namespace ovrik {

namespace {

// The single filter both dialogs show.
const QString kJsonFilter = QStringLiteral("JSON (*.json)");

class QtBackupFileDialogs : public BackupFileDialogs {
public:
    std::optional<std::string> exportPath(QWidget* parent, const std::string& suggestedName) override {
        QFileDialog dialog(parent, QStringLiteral("Export Settings"), QDir::homePath(), kJsonFilter);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        // Appends ".json" when the user types a name without an extension.
        dialog.setDefaultSuffix(QStringLiteral("json"));
        dialog.selectFile(QString::fromStdString(suggestedName));
        return run(dialog);
    }

    std::optional<std::string> importPath(QWidget* parent) override {
        QFileDialog dialog(parent, QStringLiteral("Import Settings"), QDir::homePath(), kJsonFilter);
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFile);
        return run(dialog);
    }

private:
    static std::optional<std::string> run(QFileDialog& dialog) {
        // Rejecting the dialog, or accepting it with nothing selected, yields nullopt. Otherwise
        // the first selected path is returned.
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return std::nullopt;
        return dialog.selectedFiles().front().toStdString();
    }
};

} // namespace

std::shared_ptr<BackupFileDialogs> makeBackupFileDialogs() {
    return std::make_shared<QtBackupFileDialogs>();
}

} // namespace ovrik
