#pragma once

#include "BelvaneCore/json/Json.h"

// Building blocks for the JSON forms of records and of enumerations with
// associated values; see Json.h for the rules every form follows. A form is
// written in the record's .cpp, for example:
//
//   QJsonValue Codec<Session>::encode(const Session& s)
//   {
//       return ObjectWriter().add(u"id", s.id).add(u"note", s.note).value(); // note: optional
//   }
//   Session Codec<Session>::decode(const QJsonValue& v)
//   {
//       const ObjectReader r(v);
//       return Session(r.required<QUuid>(u"id"), r.optional<QString>(u"note"));
//   }
//
//   const CaseReader c(v, {u"idle", u"running"});
//   if (c.index() == 1) return Running{c.value<Session>()};
namespace belvane::json {

// Builds the object of a record; keys may come in any order, write() sorts them.
class ObjectWriter {
public:
    template <class T>
    ObjectWriter& add(QStringView key, const T& value)
    {
        m_object.insert(key, detail::underKey(key.toString(), [&] { return Codec<T>::encode(value); }));
        return *this;
    }
    // An absent optional is left out together with its key.
    template <class T>
    ObjectWriter& add(QStringView key, const std::optional<T>& value)
    {
        if (value)
            add(key, *value);
        return *this;
    }
    QJsonValue value() const { return m_object; }

private:
    QJsonObject m_object;
};

// Reads the fields of a record. A missing key is keyNotFound, a null is
// valueNotFound, a wrong JSON type is typeMismatch; keys nobody asks for are ignored.
class ObjectReader {
public:
    explicit ObjectReader(const QJsonValue& value);

    template <class T>
    T required(QStringView key) const
    {
        const QJsonValue value = m_object.value(key);
        detail::refuseNullOrMissing(value, key.toString());
        return detail::underKey(key.toString(), [&] { return Codec<T>::decode(value); });
    }
    template <class T>
    std::optional<T> optional(QStringView key) const
    {
        const QJsonValue value = m_object.value(key);
        if (value.isNull() || value.isUndefined())
            return std::nullopt;
        return detail::underKey(key.toString(), [&] { return Codec<T>::decode(value); });
    }

private:
    QJsonObject m_object;
};

// {"name":{}} for a case without a value, {"name":{"_0":value}} for one with.
QJsonValue caseObject(QStringView name);
template <class T>
QJsonValue caseObject(QStringView name, const T& value)
{
    QJsonObject outer;
    outer.insert(name, detail::underKey(name.toString(), [&] { return ObjectWriter().add(u"_0", value).value(); }));
    return outer;
}

// Reads an enumeration with associated values. The object must have exactly one
// key, and it must be one of the case names; anything else (no key, an unknown
// key, a case key beside any other key) is a type mismatch with the text
// "Invalid number of keys found, expected one.". The case's value must be an object.
class CaseReader {
public:
    CaseReader(const QJsonValue& value, std::initializer_list<QStringView> caseNames);

    // Position of the case in the list given to the constructor.
    int index() const { return m_index; }
    template <class T>
    T value() const
    {
        return detail::underKey(m_name, [&] { return ObjectReader(m_payload).required<T>(u"_0"); });
    }
    template <class T>
    std::optional<T> optionalValue() const
    {
        return detail::underKey(m_name, [&] { return ObjectReader(m_payload).optional<T>(u"_0"); });
    }

private:
    int m_index = -1;
    QString m_name;
    QJsonValue m_payload;
};

} // namespace belvane::json
