#pragma once

#include "BelvaneCore/domain/ProjectSnapshot.h"

#include <QString>

#include <optional>

class QWidget;

namespace belvane {

class QuestionDialog;

// The answers to the unsaved-changes question.
enum class UnsavedChangesChoice { exportProject, discard, cancel };

// "Ungesicherte Änderungen" with "Exportieren …" (the default),
// "Änderungen verwerfen" and "Abbrechen"; the review at quit and close and
// the question before a waiting action both ask it.
QuestionDialog* makeUnsavedChangesQuestion(QWidget* parent);

// The answers to the recovery prompt.
enum class RecoveryChoice { restore, discard };

// "Projekt wiederherstellen?" (or its form for a recording cut short): it
// insists on an answer, since either one decides what becomes of the saved work.
QuestionDialog* makeRecoveryPrompt(QWidget* parent, const QString& title, const QString& message);

// The snapshot's name, selection and save time; the fixed sentence without one.
QString recoveryMessage(const std::optional<ProjectSnapshot>& snapshot);

} // namespace belvane
