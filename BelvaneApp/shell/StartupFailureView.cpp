/*
 * Builds the page shown in place of the editor, a centred column of symbol, title and reason, and
 * wraps it in a main window. The layout and labels are children of the view and go with it, while
 * makeWindow hands the window itself to the caller.
 */
#include "BelvaneApp/shell/StartupFailureView.h"
#include "BelvaneApp/presentation/Metrics.h"
#include "BelvaneApp/presentation/StyledLabel.h"

#include "BelvaneApp/presentation/Icons.h"
#include "BelvaneApp/presentation/PlainText.h"
#include "BelvaneApp/presentation/TextStyle.h"
#include "BelvaneApp/presentation/ThemeColors.h"
#include "BelvaneApp/viewmodel/EditorViewModel.h"
#include "BelvaneApp/window/EditorWindowView.h"

#include <QLabel>
#include <QMainWindow>
#include <QVBoxLayout>

namespace belvane {

StartupFailureView::StartupFailureView(const QString& message, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("startup.failure"));
    setMinimumSize(metrics::startupFailureMinimumSize);
    auto* column = new QVBoxLayout(this);
    column->setSpacing(metrics::controlGap);
    // This stretch and the one after the last label share the spare height equally, which keeps
    // the column vertically centred.
    column->addStretch();

    auto* symbol = new QLabel(this);
    symbol->setPixmap(symbolIcon(QStringLiteral("dialog-warning"), theme::secondary(palette())).pixmap(metrics::failureSymbol, metrics::failureSymbol));
    symbol->setAlignment(Qt::AlignCenter);
    column->addWidget(symbol);

    auto* title = new QLabel(QStringLiteral("Belvane konnte nicht starten"), this);
    title->setObjectName(QStringLiteral("startup.failure.title"));
    applyTextStyle(title, TextStyle::title);
    title->setAlignment(Qt::AlignCenter);
    column->addWidget(title);

    auto* description = new QLabel(message.isEmpty() ? QStringLiteral("Unbekannter Startfehler") : message, this);
    description->setObjectName(QStringLiteral("startup.failure.message"));
    makePlainTextLabel(description);
    // Lets the user select the reason with the mouse and copy it.
    description->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Without wrapping, a long reason would force the window to at least its full width on one
    // line.
    description->setWordWrap(true);
    description->setAlignment(Qt::AlignCenter);
    useSecondaryColour(description);
    column->addWidget(description);
    column->addStretch();
}

std::unique_ptr<QMainWindow> StartupFailureView::makeWindow(const QString& message)
{
    auto window = std::make_unique<QMainWindow>();
    window->setWindowTitle(QStringLiteral("Belvane"));
    // The view is created without a parent because setCentralWidget takes ownership and deletes it
    // with the window.
    window->setCentralWidget(new StartupFailureView(message));
    window->resize(EditorWindowView::defaultSize);
    return window;
}

} // namespace belvane
