#pragma once

#include <QColor>
#include <QIcon>
#include <QPalette>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

namespace belvane {

// A symbol that only decorates: painted, never focused, and reported to
// screen readers as invisible, so they read the text beside it instead.
class DecorativeSymbol : public QWidget {
    Q_OBJECT
public:
    using Colour = std::function<QColor(const QPalette&)>;

    // symbolSize in pixels; painted in the palette's text colour until told otherwise.
    DecorativeSymbol(const QString& name, int symbolSize, QWidget* parent = nullptr);

    const QString& symbol() const { return m_name; }
    void setSymbol(const QString& name);
    // The colour, read from the palette at each paint so it follows the theme.
    void setColour(Colour colour);
    // Keeps the symbol's own colours (a multicoloured symbol).
    void keepOriginalColours();
    // A filled circle of `diameter` pixels behind the symbol.
    void setBackdrop(Colour colour, int diameter);
    // The colour the symbol is painted in now.
    QColor currentColour() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_name;
    int m_symbolSize;
    Colour m_colour;
    bool m_originalColours = false;
    Colour m_backdrop;
    int m_backdropDiameter = 0;
    // The tinted symbol of the last paint, kept while name and colour stay.
    QIcon m_icon;
    QString m_iconKey;
};

} // namespace belvane
