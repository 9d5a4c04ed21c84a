/*
 * Builds the support pane as a column of cards. The first shows product identity with the version
 * and an optional maker link, the second a What's New link, and a third, only when a feedback
 * address is set, two mail links. Every external link goes through one shared open lambda to the
 * URL opener. What's New opens a window-modal dialog, and sheet_ is cleared when that dialog
 * finishes.
 */
#include "ui/settings/SupportSettingsView.h"

#include "core/settings/FeedbackMail.h"
#include "platform/UrlOpener.h"
#include "ui/design/LinkRow.h"
#include "ui/design/PaneParts.h"
#include "ui/design/SettingsCard.h"
#include "ui/design/TextStyles.h"
#include "ui/design/Tiles.h"
#include "ui/updates/WhatsNewView.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace ovrik {

// offersFeedback_ and sendsReports_ are kept for the What's New view, which is built later on each
// opening.
SupportSettingsView::SupportSettingsView(const PaneContext& context, QWidget* parent)
    : CardPaneView(parent), opener_(context.services.urlOpener),
      offersFeedback_(!context.services.feedbackEmail.empty()), sendsReports_(context.services.sendsReports) {
    const SettingsServices& services = context.services;
    // The lambda holds its own copy of the opener, so each connected slot carries it along. With
    // no opener, clicks do nothing.
    auto open = [opener = opener_](const std::string& url) {
        // Whether a handler took it is the desktop's business; nothing is reported.
        if (opener)
            opener->open(url);
    };

    auto* product = new SettingsCard(QString("Ovrik"));
    auto* identity = new QWidget;
    auto* row = new QHBoxLayout(identity);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    row->addWidget(new BrandTile(46), 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(3);
    texts->addStretch(1);
    auto* version = plainLabel("Ovrik " + QString::fromStdString(services.version),
                               TextStyles::font(TextStyle::headline), TextStyles::primary());
    version->setObjectName("version");
    texts->addWidget(version);
    auto* tagline = plainLabel("A keyboard-driven window & desktop switcher for Linux.",
                               TextStyles::font(TextStyle::callout), TextStyles::secondary());
    tagline->setWordWrap(true);
    texts->addWidget(tagline);
    texts->addStretch(1);
    row->addLayout(texts, 1);
    product->addRow(identity);
    // The maker row appears only when a maker URL is set.
    if (!services.makerUrl.empty()) {
        maker_ = new LinkRow("Made by Fennmoor Labs", "hammer.fill", "arrow.up.right");
        connect(maker_, &QAbstractButton::clicked, this, [open, url = services.makerUrl] { open(url); });
        product->addRow(maker_);
    }
    product->setFooter("Fennmoor Labs builds small, sharp tools for the Linux desktop.");
    addCard(product);

    auto* notes = new SettingsCard(QString("What's New"));
    whatsNew_ = new LinkRow("What's New", "sparkles", "chevron.right");
    connect(whatsNew_, &QAbstractButton::clicked, this, [this] { showWhatsNew(); });
    notes->addRow(whatsNew_);
    addCard(notes);

    if (!services.feedbackEmail.empty()) {
        auto* feedback = new SettingsCard(QString("Feedback"));
        // Both messages carry the maker page as the mailto's third argument, so an empty makerUrl
        // passes an empty page.
        const std::string page = services.makerUrl;
        const std::string bugUrl =
            FeedbackMail::mailto(services.feedbackEmail, FeedbackMail::kBugReportSubject, page);
        const std::string featureUrl =
            FeedbackMail::mailto(services.feedbackEmail, FeedbackMail::kFeatureRequestSubject, page);
        bug_ = new LinkRow("Report an Issue", "ladybug.fill", "arrow.up.right");
        connect(bug_, &QAbstractButton::clicked, this, [open, bugUrl] { open(bugUrl); });
        feature_ = new LinkRow("Suggest a Feature", "lightbulb.fill", "arrow.up.right");
        connect(feature_, &QAbstractButton::clicked, this, [open, featureUrl] { open(featureUrl); });
        feedback->addRow(bug_);
        feedback->addRow(feature_);
        feedback->setFooter(
            "Opens your email so you can reach us directly. Please include your Linux distribution, "
            "window manager, and what you were doing.");
        addCard(feedback);
    }
}

void SupportSettingsView::showWhatsNew() {
    // A second click while the sheet is open does nothing.
    if (sheet_)
        return;
    // A sheet: modal to the settings window only, closed by "Done", Return or Escape.
    sheet_ = new QDialog(window());
    sheet_->setWindowTitle("What's New in Ovrik");
    sheet_->setWindowModality(Qt::WindowModal);
    // Deleted on close. finished clears sheet_, so the next click builds a fresh dialog instead of
    // touching a deleted one.
    sheet_->setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(sheet_);
    layout->setContentsMargins(0, 0, 0, 0);
    // The view's done callback accepts the dialog, which emits finished just as rejecting with
    // Escape does.
    layout->addWidget(new ui::WhatsNewView([sheet = sheet_] { sheet->accept(); },
                                           ChangelogBuild{offersFeedback_, sendsReports_}, sheet_));
    connect(sheet_, &QDialog::finished, this, [this] { sheet_ = nullptr; });
    // open() shows the dialog window-modal and returns at once, unlike exec(), so this method does
    // not block.
    sheet_->open();
}

} // namespace ovrik
