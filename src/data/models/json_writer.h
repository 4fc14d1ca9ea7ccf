#pragma once

// The one ordered JSON writer: keys stay in the order they are added (QJsonObject sorts them) and
// doubles keep a fraction (1.0 is written "1.0", as the server's own encoder does).

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <optional>

namespace json {

QByteArray encodeString(QStringView s);
QByteArray encodeDouble(double d);            // shortest round-trip; whole values get ".0"; NaN/inf → null
QByteArray encodeValue(const QJsonValue &v);  // compact; integers as integers

class ArrayWriter;

class ObjectWriter {
public:
    ObjectWriter &add(QStringView key, const QString &value);
    ObjectWriter &add(QStringView key, const char *value) { return add(key, QString::fromUtf8(value)); }
    ObjectWriter &add(QStringView key, bool value);
    ObjectWriter &add(QStringView key, int value) { return add(key, qint64(value)); }
    ObjectWriter &add(QStringView key, qint64 value);
    ObjectWriter &add(QStringView key, double value);
    ObjectWriter &add(QStringView key, const ObjectWriter &value);
    ObjectWriter &add(QStringView key, const ArrayWriter &value);
    ObjectWriter &add(QStringView key, const QJsonValue &value);
    ObjectWriter &addNull(QStringView key);
    ObjectWriter &addRaw(QStringView key, const QByteArray &json);
    // The value, or null when there is none.
    template <class T>
    ObjectWriter &addOrNull(QStringView key, const std::optional<T> &value) {
        return value ? add(key, *value) : addNull(key);
    }
    QByteArray bytes() const { return '{' + body_ + '}'; }
    // The same object as a (key-sorted) QJsonObject, for stores that take one.
    QJsonObject toObject() const;
    bool isEmpty() const { return body_.isEmpty(); }

private:
    void key(QStringView k);
    QByteArray body_;
};

class ArrayWriter {
public:
    ArrayWriter &append(const QString &value);
    ArrayWriter &append(qint64 value);
    ArrayWriter &append(double value);
    ArrayWriter &append(bool value);
    ArrayWriter &append(const ObjectWriter &value);
    ArrayWriter &append(const QJsonValue &value);
    QByteArray bytes() const { return '[' + body_ + ']'; }
    QJsonArray toArray() const;

private:
    void sep();
    QByteArray body_;
};

}  // namespace json
