#pragma once

#include "BelvaneCore/concurrency/Cancelled.h"

#include <QPointer>

#include <functional>
#include <stop_token>
#include <type_traits>
#include <utility>

namespace belvane {

// The question a task of a main-thread object asks after each wait, before it
// writes anything: is it still current? It is while the object exists, the
// task's stop token has not fired and, for a task that belongs to one
// operation, that operation still owns the object's state (whileStored: the
// identifier the task started under is still the stored one; whileHolds: a
// check of the object's still holds). A flow whose stop must reach its
// failure path is made with OnStop::throwCancelled.
template <typename Owner>
class TaskCurrency {
public:
    enum class OnStop { end, throwCancelled };

    explicit TaskCurrency(QPointer<Owner> owner, std::stop_token stop = {}, OnStop onStop = OnStop::end)
        : m_owner(std::move(owner))
        , m_stop(std::move(stop))
        , m_onStop(onStop)
    {
    }

    // Current only while `owner.*slot == id` as well.
    template <typename Slot, typename Id>
        requires std::is_object_v<Slot>
    TaskCurrency whileStored(Slot Owner::*slot, Id id) const
    {
        return owning([slot, id = std::move(id)](const Owner& object) { return object.*slot == id; });
    }

    // Current only while `(owner.*check)(values...)` holds as well.
    template <typename... Args, typename... Values>
    TaskCurrency whileHolds(bool (Owner::*check)(Args...) const, Values... values) const
    {
        return owning([check, values...](const Owner& object) { return (object.*check)(values...); });
    }

    // False when the task must end without writing; throws Cancelled for a
    // stop when made with OnStop::throwCancelled.
    bool operator()() const
    {
        if (!m_owner)
            return false;
        if (m_stop.stop_requested()) {
            if (m_onStop == OnStop::throwCancelled)
                throw Cancelled();
            return false;
        }
        return !m_owns || m_owns(*m_owner);
    }

private:
    TaskCurrency owning(std::function<bool(const Owner&)> owns) const
    {
        TaskCurrency narrowed = *this;
        narrowed.m_owns = std::move(owns);
        return narrowed;
    }

    QPointer<Owner> m_owner;
    std::stop_token m_stop;
    OnStop m_onStop = OnStop::end;
    std::function<bool(const Owner&)> m_owns;
};

} // namespace belvane
