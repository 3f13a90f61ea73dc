#pragma once

#include <QPointer>
#include <QWidget>

class QToolButton;

namespace belvane {

class EditorViewModel;

// "Grenze bearbeiten": which end of the selection the arrow keys move. A
// choice is no edit of the project (no undo step, nothing to export again).
class BoundaryPicker : public QWidget {
    Q_OBJECT
public:
    explicit BoundaryPicker(EditorViewModel* model, QWidget* parent = nullptr);

    void refresh();

protected:
    void changeEvent(QEvent* event) override;

private:
    void tintSegments();

    QPointer<EditorViewModel> m_model;
    QToolButton* m_start = nullptr;
    QToolButton* m_end = nullptr;
};

} // namespace belvane
