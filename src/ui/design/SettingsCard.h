#pragma once

#include <QString>
#include <QWidget>

#include <optional>
#include <vector>

class QLabel;
class QVBoxLayout;

namespace ovrik {

class GradientButton;
class GradientSwitch;

// The grouped rows of a settings pane: an optional header, the rows on a rounded neutral card
// with a divider between rows, and an optional footer note.
class SettingsCard : public QWidget {
public:
    explicit SettingsCard(std::optional<QString> header = std::nullopt, QWidget* parent = nullptr);

    // A row stretched to the card's width.
    void addRow(QWidget* row);
    // Label, gap, switch.
    GradientSwitch* addToggleRow(const QString& label);
    // The label in a 180-point column, the content after it, trailing-aligned.
    void addLabeledRow(const QString& label, QWidget* content);
    // The label column of a labelled row: 180 points wide, narrower (down to its text) only when
    // the card is too narrow for it and the content.
    static QLabel* rowLabel(const QString& text, QWidget* parent = nullptr);
    // A button in the primary gradient style.
    GradientButton* addButtonRow(const QString& title);
    // A note below the card in the secondary colour, or in red when it reports an error.
    void setFooter(const QString& text, bool isError = false);
    QLabel* footer() const { return footer_; }
    bool footerIsError() const { return footerIsError_; }
    // Shows or hides a row added with addRow(), keeping dividers only between visible rows.
    void setRowVisible(QWidget* row, bool visible);

    int rowCount() const { return rows_; }
    QWidget* card() const { return card_; }

private:
    void updateDividers();

    struct Row {
        QWidget* widget;
        QWidget* divider; // above the row; null for the first
        bool visible;
    };
    QWidget* card_;
    QVBoxLayout* rowsLayout_;
    QLabel* footer_;
    bool footerIsError_ = false;
    std::vector<Row> rowList_;
    int rows_ = 0;
};

// A widget drawn on the kit's card background (the neutral fill, rounded corners).
class CardSurface : public QWidget {
public:
    explicit CardSurface(QWidget* parent = nullptr, double cornerRadius = 12);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    double cornerRadius_;
};

} // namespace ovrik
