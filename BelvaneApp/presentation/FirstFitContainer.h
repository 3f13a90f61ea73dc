#pragma once

#include <QWidget>

#include <functional>

namespace belvane {

// Shows the wide arrangement when its preferred width fits, else the narrow
// one. Its minimum is the narrow arrangement's, so a window can always be made
// narrow. The switch happens on the next turn of the event loop, never while a
// child's own event (a focus-out commit) is still on the stack.
class FirstFitContainer : public QWidget {
    Q_OBJECT
public:
    // Takes both arrangements as children.
    FirstFitContainer(QWidget* wide, QWidget* narrow, QWidget* parent = nullptr);

    bool showsWide() const { return m_showsWide; }
    QWidget* wide() const { return m_wide; }
    QWidget* narrow() const { return m_narrow; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // The shown arrangement's: a wrapped text makes it taller when narrower.
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

signals:
    void arrangementChanged(bool showsWide);

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    bool wideFits() const;
    void applyArrangement();
    void placeActive();

    QWidget* m_wide = nullptr;
    QWidget* m_narrow = nullptr;
    bool m_showsWide = true;
    bool m_switchQueued = false;
};

// One arrangement of a FirstFitContainer whose controls move between the
// arrangements (one set of controls, so no identifier exists twice). While its
// controls are elsewhere it still reports the size it would want with them.
class ArrangementWidget : public QWidget {
    Q_OBJECT
public:
    explicit ArrangementWidget(std::function<QSize()> preferredSize = {}, QWidget* parent = nullptr);

    QSize sizeHint() const override;

private:
    std::function<QSize()> m_preferredSize;
};

} // namespace belvane
