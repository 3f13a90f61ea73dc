#pragma once

#include <QObject>

#include <functional>
#include <type_traits>
#include <utility>

namespace belvane {

// The base of the editor's parts: every write of an observable value goes
// through assign(), which stores it, announces it through the part's own
// change signal and then lets the editor re-derive what depends on it. A
// part lives on the main thread and is owned by the EditorViewModel.
class ModelPart : public QObject {
public:
    using QObject::QObject;

    // Called after every announced write; the editor's derived answers.
    void setChangeObserver(std::function<void()> observer) { m_observer = std::move(observer); }

protected:
    // An equal write stores the value and stays silent.
    template <typename Part, typename T, typename... Args>
    void assign(T& slot, std::type_identity_t<T> value, void (Part::*signal)(Args...))
    {
        const bool same = slot == value;
        slot = std::move(value);
        if (same)
            return;
        emit(static_cast<Part*>(this)->*signal)(slot);
        notifyChange();
    }
    // Writes of the values that have no equality: always announced.
    template <typename Part, typename T, typename... Args>
    void assignAlways(T& slot, std::type_identity_t<T> value, void (Part::*signal)(Args...))
    {
        slot = std::move(value);
        emit(static_cast<Part*>(this)->*signal)(slot);
        notifyChange();
    }
    void notifyChange() const
    {
        if (m_observer)
            m_observer();
    }

private:
    std::function<void()> m_observer;
};

} // namespace belvane
