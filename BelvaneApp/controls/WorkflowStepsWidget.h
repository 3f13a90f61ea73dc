#pragma once

#include <QWidget>

namespace belvane {

// The three numbered steps of the workflow in one painted row, read by screen
// readers as one sentence.
class WorkflowStepsWidget final : public QWidget {
    Q_OBJECT
public:
    explicit WorkflowStepsWidget(QWidget* parent = nullptr);

    static QStringList stepTitles();
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFont numberFont() const;
    QFont titleFont() const;
};

} // namespace belvane
