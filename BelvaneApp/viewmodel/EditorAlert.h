#pragma once

#include <QString>
#include <QUuid>

namespace belvane {

// The alert the editor window shows. Every alert gets a fresh id, so an alert
// with the same texts as the one shown still counts as a change.
struct EditorAlert {
    QUuid id;
    QString title;
    QString message;

    static EditorAlert make(QString title, QString message)
    {
        return EditorAlert{QUuid::createUuid(), std::move(title), std::move(message)};
    }

    bool operator==(const EditorAlert&) const = default;
};

} // namespace belvane
