/*
 * Builds compact JSON text by hand so that object keys stay in the order they were added, which
 * QJsonObject would otherwise sort. ObjectWriter and ArrayWriter each hold only the inner body
 * bytes. They put a comma before every entry after the first, and bytes() wraps the body in braces
 * or brackets when it is called. A nested writer is spliced in through its bytes(). The free
 * encoders turn strings, doubles and QJsonValue into JSON tokens for both writers. toObject and
 * toArray parse the text back into Qt containers, which loses the key order.
 */
#include "data/models/json_writer.h"

#include "data/models/json_reader.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <cmath>

namespace json {

// The reserve covers the text plus its two quotes; escapes can grow the buffer past that.
// Characters at or above 0x20 are copied unchanged, non-ASCII included, and the result is
// converted to UTF-8 only at the end.
QByteArray encodeString(QStringView s) {
    QString esc;
    esc.reserve(s.size() + 2);
    esc += QLatin1Char('"');
    for (const QChar ch : s) {
        switch (const char16_t code = ch.unicode()) {
            case '"':
                esc += QLatin1String("\\\"");
                break;
            case '\\':
                esc += QLatin1String("\\\\");
                break;
            case '\n':
                esc += QLatin1String("\\n");
                break;
            case '\r':
                esc += QLatin1String("\\r");
                break;
            case '\t':
                esc += QLatin1String("\\t");
                break;
            case '\b':
                esc += QLatin1String("\\b");
                break;
            case '\f':
                esc += QLatin1String("\\f");
                break;
            default:
                if (code < 0x20)
                    esc += QStringLiteral("\\u%1").arg(int(code), 4, 16, QLatin1Char('0'));
                else
                    esc += ch;
        }
    }
    esc += QLatin1Char('"');
    return esc.toUtf8();
}

QByteArray encodeDouble(double d) {
    // Infinity and NaN have no JSON form, so they are written as the literal null.
    if (!std::isfinite(d)) return "null";
    QByteArray bytes = QByteArray::number(d, 'g', QLocale::FloatingPointShortest);
    // The shortest round-trip text of a whole value has neither a point nor an exponent, so the
    // fraction is added: 1.0 gives "1", which becomes "1.0". A value such as 2.5 is left as it is.
    if (!bytes.contains('.') && !bytes.contains('e')) bytes += ".0";
    return bytes;
}

QByteArray encodeValue(const QJsonValue &v) {
    switch (v.type()) {
        case QJsonValue::Null:
        case QJsonValue::Undefined:
            return "null";
        case QJsonValue::Bool:
            return v.toBool() ? "true" : "false";
        case QJsonValue::Double:
            // Doubles that isIntegerLiteral accepts are written through toInteger as plain
            // integers. All others go through encodeDouble and keep a fraction.
            if (isIntegerLiteral(v)) return QByteArray::number(v.toInteger());
            return encodeDouble(v.toDouble());
        case QJsonValue::String:
            return encodeString(v.toString());
        case QJsonValue::Array:
            // Arrays and objects are written by QJsonDocument in compact form, so keys nested
            // inside them come out sorted, unlike the writers' own output.
            return QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact);
        case QJsonValue::Object:
            return QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact);
    }
    // Reached only when type() returns a value outside the cases above.
    return "null";
}

void ObjectWriter::key(QStringView k) {
    // body_ is empty only before the first entry, so every key after the first gets a leading
    // comma. Duplicate keys are not detected; both are written.
    if (!body_.isEmpty()) body_ += ',';
    body_ += encodeString(k);
    body_ += ':';
}

ObjectWriter &ObjectWriter::add(QStringView k, const QString &value) {
    key(k);
    body_ += encodeString(value);
    return *this;
}
ObjectWriter &ObjectWriter::add(QStringView k, bool value) {
    key(k);
    body_ += value ? "true" : "false";
    return *this;
}
ObjectWriter &ObjectWriter::add(QStringView k, qint64 value) {
    key(k);
    body_ += QByteArray::number(value);
    return *this;
}
ObjectWriter &ObjectWriter::add(QStringView k, double value) {
    key(k);
    body_ += encodeDouble(value);
    return *this;
}
ObjectWriter &ObjectWriter::add(QStringView k, const ObjectWriter &value) {
    key(k);
    body_ += value.bytes();
    return *this;
}
ObjectWriter &ObjectWriter::add(QStringView k, const ArrayWriter &value) {
    key(k);
    body_ += value.bytes();
    return *this;
}
ObjectWriter &ObjectWriter::add(QStringView k, const QJsonValue &value) {
    key(k);
    body_ += encodeValue(value);
    return *this;
}
ObjectWriter &ObjectWriter::addNull(QStringView k) {
    key(k);
    body_ += "null";
    return *this;
}
// The bytes are appended verbatim. If they are not one complete JSON value, bytes() is not valid
// JSON and toObject falls back to an empty object.
ObjectWriter &ObjectWriter::addRaw(QStringView k, const QByteArray &j) {
    key(k);
    body_ += j;
    return *this;
}

QJsonObject ObjectWriter::toObject() const {
    const auto parsed = parse(bytes());
    // If the text does not parse, the result is an empty object rather than an error.
    return parsed ? parsed->toObject() : QJsonObject();
}

QJsonArray ArrayWriter::toArray() const {
    const auto parsed = parse(bytes());
    return parsed ? parsed->toArray() : QJsonArray();
}

void ArrayWriter::sep() {
    // Same comma rule as key(): no separator before the first element.
    if (!body_.isEmpty()) body_ += ',';
}
ArrayWriter &ArrayWriter::append(const QString &value) {
    sep();
    body_ += encodeString(value);
    return *this;
}
ArrayWriter &ArrayWriter::append(qint64 value) {
    sep();
    body_ += QByteArray::number(value);
    return *this;
}
ArrayWriter &ArrayWriter::append(double value) {
    sep();
    body_ += encodeDouble(value);
    return *this;
}
ArrayWriter &ArrayWriter::append(bool value) {
    sep();
    body_ += value ? "true" : "false";
    return *this;
}
ArrayWriter &ArrayWriter::append(const ObjectWriter &value) {
    sep();
    body_ += value.bytes();
    return *this;
}
ArrayWriter &ArrayWriter::append(const QJsonValue &value) {
    sep();
    body_ += encodeValue(value);
    return *this;
}

}  // namespace json
