#pragma once

#include "ui/settings/PaneContext.h"
#include "ui/settings/SettingsPaneView.h"

#include <memory>
#include <string>

class QDialog;

namespace ovrik {

class LinkRow;
namespace platform {
class UrlOpener;
}

// The "About" pane: the product and its version, the maker's page, the release notes in a
// sheet, and two prefilled feedback mails. The maker's page and the feedback address are build
// settings; a row whose address is not set is left out.
class SupportSettingsView : public CardPaneView {
public:
    explicit SupportSettingsView(const PaneContext& context, QWidget* parent = nullptr);

    LinkRow* makerRow() const { return maker_; }
    LinkRow* whatsNewRow() const { return whatsNew_; }
    LinkRow* bugReportRow() const { return bug_; }
    LinkRow* featureRequestRow() const { return feature_; }
    // The release-notes sheet while it is shown, else null.
    QDialog* whatsNewSheet() const { return sheet_; }

private:
    void showWhatsNew();

    std::shared_ptr<platform::UrlOpener> opener_;

    bool offersFeedback_;
    bool sendsReports_;
    LinkRow* maker_ = nullptr;
    LinkRow* whatsNew_ = nullptr;
    LinkRow* bug_ = nullptr;
    LinkRow* feature_ = nullptr;
    QDialog* sheet_ = nullptr;
};

} // namespace ovrik
