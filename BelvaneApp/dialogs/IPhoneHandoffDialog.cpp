#include "BelvaneApp/dialogs/IPhoneHandoffDialog.h"

#include "BelvaneApp/presentation/DecorativeSymbol.h"
#include "BelvaneApp/presentation/ElidingLabel.h"
#include "BelvaneApp/presentation/Icons.h"
#include "BelvaneApp/presentation/Metrics.h"
#include "BelvaneApp/presentation/ProminentButton.h"
#include "BelvaneApp/presentation/StyledLabel.h"
#include "BelvaneApp/presentation/ThemeColors.h"
#include "BelvaneApp/dialogs/IPhoneHandoffGuide.h"

#include <QHBoxLayout>
#include <QLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace belvane {

namespace {

QHBoxLayout* header(IPhoneHandoffDialog* dialog, const QUrl& url)
{
    const QPalette& colours = dialog->palette();
    auto* row = new QHBoxLayout;
    row->setSpacing(metrics::sectionGap);
    DecorativeSymbol* icon = makeSymbol(QStringLiteral("iphone"), theme::accent, metrics::largeSymbol, dialog);
    icon->setBackdrop([](const QPalette& palette) { return theme::withOpacity(theme::accent(palette), 0.12); }, 48);
    row->addWidget(icon, 0, Qt::AlignTop);

    auto* titles = new QVBoxLayout;
    titles->setSpacing(metrics::dialogTitleGap);
    titles->addWidget(styledLabel(QStringLiteral("Fast fertig – jetzt aufs iPhone"), TextStyle::title, theme::primary(colours), dialog));
    auto* name = new ElidingLabel(dialog);
    name->setObjectName(QStringLiteral("export.iphone-sheet.file"));
    name->setFullText(url.fileName());
    name->setFont(textStyleFont(TextStyle::caption, dialog->font()));
    setForeground(name, theme::secondary(colours));
    titles->addWidget(name);
    titles->addStretch(1);
    row->addLayout(titles, 1);

    auto* close = new QToolButton(dialog);
    close->setObjectName(QStringLiteral("export.iphone-sheet.close"));
    close->setIcon(symbolIcon(QStringLiteral("window-close"), theme::secondary(colours)));
    close->setAccessibleName(QStringLiteral("Schließen"));
    close->setToolTip(QStringLiteral("Anleitung schließen"));
    close->setAutoRaise(true);
    QObject::connect(close, &QToolButton::clicked, dialog, &QDialog::reject);
    row->addWidget(close, 0, Qt::AlignTop);
    return row;
}

QHBoxLayout* infoLine(IPhoneHandoffDialog* dialog)
{
    const QColor secondary = theme::secondary(dialog->palette());
    auto* row = new QHBoxLayout;
    row->setSpacing(metrics::symbolGap);
    row->addWidget(makeSymbol(QStringLiteral("dialog-information"), theme::secondary, metrics::smallSymbol, dialog), 0, Qt::AlignTop);
    QLabel* text = styledLabel(QStringLiteral("Kabel, Cloud-Speicher oder eine Nachricht übertragen den fertigen Ton. "
                                              "Als Klingelton installiert wird er erst in GarageBand."),
                               TextStyle::note, secondary, dialog);
    text->setWordWrap(true);
    row->addWidget(text, 1);
    return row;
}

} // namespace

IPhoneHandoffDialog::IPhoneHandoffDialog(const QUrl& url, std::function<void()> reveal, QWidget* parent)
    : QDialog(parent)
    , m_url(url)
{
    setObjectName(QStringLiteral("export.iphone-sheet"));
    setWindowTitle(QStringLiteral("Fast fertig – jetzt aufs iPhone"));
    setAccessibleName(QStringLiteral("Fast fertig – jetzt aufs iPhone"));
    setWindowModality(Qt::WindowModal);
    setFixedWidth(metrics::handoffDialogWidth);

    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(metrics::dialogInset, metrics::dialogInset, metrics::dialogInset, metrics::dialogInset);
    stack->setSpacing(metrics::wideGap);
    stack->addLayout(header(this, url));
    stack->addWidget(new IPhoneHandoffGuide(url, this));
    stack->addLayout(infoLine(this));

    auto* footer = new QHBoxLayout;
    footer->addStretch(1);
    auto* later = new QPushButton(QStringLiteral("Später"), this);
    later->setObjectName(QStringLiteral("export.iphone-sheet.later"));
    later->setAutoDefault(false);
    connect(later, &QPushButton::clicked, this, &QDialog::reject);
    footer->addWidget(later);
    auto* share = new QPushButton(QStringLiteral("Im Dateimanager zeigen"), this);
    share->setObjectName(QStringLiteral("export.share"));
    makeProminent(share, theme::accent(palette()), QStringLiteral("document-send"));
    share->setDefault(true);
    connect(share, &QPushButton::clicked, this, [reveal = std::move(reveal)] {
        if (reveal)
            reveal();
    });
    footer->addWidget(share);
    stack->addLayout(footer);
}

QSize IPhoneHandoffDialog::sizeHint() const
{
    const int width = minimumWidth();
    return {width, layout()->totalHeightForWidth(width)};
}

} // namespace belvane
