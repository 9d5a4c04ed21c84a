#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <QWidget>

#include <optional>

class QPainter;

namespace ovrik {

// The design kit's small capsule label: a short text, optionally led by a symbol, on a tinted
// capsule. Every size is a multiple of `scale`. Views that paint themselves draw it with
// measure() and paint(); the widget form is for layouts.
class Chip : public QWidget {
public:
    enum class Style { neutral, accent, warning };

    // The colours a chip is drawn from: the secondary content colour, the accent and the
    // warning colour of the look it is shown in. The capsule's fill derives from them.
    struct Palette {
        QColor secondary;
        QColor accent;
        QColor warning;
        // The desktop's current look.
        static Palette current();
    };

    explicit Chip(QString text, std::optional<QString> systemImage = std::nullopt,
                  Style style = Style::neutral, double scale = 1, QWidget* parent = nullptr);

    QSize sizeHint() const override;

    static QSizeF measure(const QString& text, const std::optional<QString>& systemImage, double scale);
    // Draws the chip with its top-left corner at `origin`, at its measured size.
    static void paint(QPainter& painter, QPointF origin, const QString& text,
                      const std::optional<QString>& systemImage, Style style, double scale,
                      const Palette& palette);
    static QColor foreground(Style style, const Palette& palette);
    static QColor fill(Style style, const Palette& palette);
    static QFont textFont(double scale);
    static QFont iconFont(double scale);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString text_;
    std::optional<QString> systemImage_;
    Style style_;
    double scale_;
};

} // namespace ovrik
