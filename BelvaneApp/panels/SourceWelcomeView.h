#pragma once

#include "BelvaneApp/presentation/AccessibilitySettings.h"

#include <QScrollArea>

#include <functional>

class QLabel;
class QPushButton;

namespace belvane {

class DecorativeSymbol;
class EditorViewModel;
class InputSourceChoice;
class PermissionSummaryView;
class SourceCardButton;
class SourceCardsArea;

// The empty window's screen: the three sources, the workflow steps, the
// recording consent, the device list's state and the permission summary. It
// keeps no state and never starts a recording: the two recording cards call
// the window's closures, which ask for the consent first.
class SourceWelcomeView final : public QScrollArea {
    Q_OBJECT
public:
    SourceWelcomeView(EditorViewModel* model, std::function<void()> requestSystemAudio,
                      std::function<void()> requestInputRecording, AccessibilitySettings accessibility = {},
                      QWidget* parent = nullptr);

    // The detail of the "Mikrofon" card for the model's device state.
    static QString deviceDetail(const EditorViewModel& model);
    static QString consentText(bool authorized);

    SourceCardsArea* cardsArea() const { return m_cards; }

signals:
    // The "Audiodatei" card asks the window for the open dialog.
    void fileRequested();

private:
    QWidget* makeHero(QWidget* parent);
    QWidget* makeConsentLine(QWidget* parent);
    QWidget* makeLoadingRow(QWidget* parent);
    QWidget* makeErrorRow(QWidget* parent);
    void refresh();

    EditorViewModel* m_model;
    std::function<void()> m_requestSystemAudio;
    std::function<void()> m_requestInputRecording;
    SourceCardsArea* m_cards = nullptr;
    SourceCardButton* m_fileCard = nullptr;
    SourceCardButton* m_systemAudioCard = nullptr;
    InputSourceChoice* m_inputChoice = nullptr;
    QWidget* m_consentLine = nullptr;
    DecorativeSymbol* m_consentSymbol = nullptr;
    QLabel* m_consentText = nullptr;
    QWidget* m_loadingRow = nullptr;
    QWidget* m_errorRow = nullptr;
    QLabel* m_errorText = nullptr;
};

} // namespace belvane
