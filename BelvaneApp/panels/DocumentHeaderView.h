#pragma once

#include <QWidget>

class QLabel;
class QPushButton;
class QToolButton;

namespace belvane {

class DecorativeSymbol;
class EditorViewModel;
class ElidingLabel;
class PercentProgressBar;
class PrivacyBadge;

// The editor's top row: what is edited or recorded and what happens to it,
// the way back to the start, the local-only note, the analysis progress with
// its cancel (or the retry after a failure) and the document's length. It
// keeps no state; refresh() follows the view model.
class DocumentHeaderView final : public QWidget {
    Q_OBJECT
public:
    explicit DocumentHeaderView(EditorViewModel* model, QWidget* parent = nullptr);

    // What the header reads for the model's state.
    static QString title(const EditorViewModel& model);
    static QString subtitle(const EditorViewModel& model);

private:
    void refresh();

    EditorViewModel* m_model;
    QPushButton* m_back = nullptr;
    DecorativeSymbol* m_stateIcon = nullptr;
    ElidingLabel* m_title = nullptr;
    QLabel* m_subtitle = nullptr;
    PrivacyBadge* m_badge = nullptr;
    PercentProgressBar* m_progress = nullptr;
    QToolButton* m_cancelAnalysis = nullptr;
    QToolButton* m_retryAnalysis = nullptr;
    QLabel* m_duration = nullptr;
};

} // namespace belvane
